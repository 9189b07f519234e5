#include "ui/settings/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

#include <utility>

namespace tarvolin {
namespace {

enum class Call { Read, Write, Remove };

SecretAnswer AnswerOf(const QKeychain::Job& job, Call call) {
    SecretAnswer answer;
    switch (job.error()) {
    case QKeychain::NoError:
        if (call == Call::Read) {
            answer.secret = static_cast<const QKeychain::ReadPasswordJob&>(job).textData();
        }
        return answer;
    case QKeychain::EntryNotFound:
        if (call == Call::Read) {
            answer.kind = SecretAnswer::Kind::Missing;
            return answer;
        }
        if (call == Call::Remove) {
            return answer; // nothing to remove is as good as removed
        }
        break;
    default:
        break;
    }
    answer.kind = SecretAnswer::Kind::NoService;
    answer.reason =
        job.errorString().isEmpty() ? QString("the keychain gave no reason") : job.errorString();
    return answer;
}

// Starts the job; it deletes itself once finished. The job is not a child of the store: a job
// deleted while the keychain still works on it would be called back after its end, so it is left
// to finish and only its answer is dropped when the store has gone.
void Start(QKeychain::Job* job, const QString& key, Call call, const QObject& context,
           SecretStore::Answered answered) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // never a clear-text file in place of the keychain
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, &context,
                     [call, answered = std::move(answered)](QKeychain::Job* finished) {
                         if (answered) {
                             answered(AnswerOf(*finished, call));
                         }
                     });
    job->start();
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

void KeychainSecretStore::Read(const QString& key, Answered answered) {
    Start(new QKeychain::ReadPasswordJob(service_), key, Call::Read, context_, std::move(answered));
}

void KeychainSecretStore::Write(const QString& key, const QString& secret, Answered answered) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setTextData(secret);
    Start(job, key, Call::Write, context_, std::move(answered));
}

void KeychainSecretStore::Remove(const QString& key, Answered answered) {
    Start(new QKeychain::DeletePasswordJob(service_), key, Call::Remove, context_,
          std::move(answered));
}

} // namespace tarvolin
