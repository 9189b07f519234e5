/*
 * Keeps secrets in a map and queues every answer on a private context object, so callbacks run
 * only after the call returns. While a no-service reason is set, writes and removes leave the map
 * untouched and each answer becomes NoService.
 */
#include "ui/settings/memory_secret_store.h"

#include <QMetaObject>

namespace tarvolin {

void MemorySecretStore::Read(const QString& key, Answered answered) {
    SecretAnswer answer;
    if (const auto found = secrets_.find(key); found != secrets_.end()) {
        answer.secret = found->second;
    } else {
        answer.kind = SecretAnswer::Kind::Missing;
    }
    Answer(std::move(answered), answer);
}

void MemorySecretStore::Write(const QString& key, const QString& secret, Answered answered) {
    if (noServiceReason_.isEmpty()) {
        secrets_[key] = secret;
    }
    Answer(std::move(answered), {});
}

void MemorySecretStore::Remove(const QString& key, Answered answered) {
    if (noServiceReason_.isEmpty()) {
        secrets_.erase(key);
    }
    Answer(std::move(answered), {});
}

// The answer is queued on context_, so it is dropped if the store, and context_ with it, is
// destroyed first; an empty callback is skipped.
void MemorySecretStore::Answer(Answered answered, SecretAnswer answer) {
    if (!noServiceReason_.isEmpty()) {
        answer = {SecretAnswer::Kind::NoService, {}, noServiceReason_};
    }
    QMetaObject::invokeMethod(
        &context_,
        [answered = std::move(answered), answer = std::move(answer)] {
            if (answered) {
                answered(answer);
            }
        },
        Qt::QueuedConnection);
}

} // namespace tarvolin
