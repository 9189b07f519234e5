#pragma once

#include <QString>

#include <functional>

namespace tarvolin {

// What came of a call to a secret store.
struct SecretAnswer {
    enum class Kind {
        Done,      // read: the secret is given; write: kept; remove: gone (or never there)
        Missing,   // read: nothing is kept under that key
        NoService, // no keychain service answered (or it refused): the reason says why
    };
    Kind kind = Kind::Done;
    QString secret; // a read that is Done only
    QString reason; // NoService only, for the user to read
};

// Where the program keeps passwords outside its settings file, by key. Nothing waits: each call
// answers once through its callback, on the thread that made it, always after the call has
// returned. Answers come in the order of the calls; an answer still due when the store is
// destroyed is dropped.
class SecretStore {
  public:
    using Answered = std::function<void(const SecretAnswer& answer)>;

    virtual ~SecretStore() = default;

    virtual void Read(const QString& key, Answered answered) = 0;
    virtual void Write(const QString& key, const QString& secret, Answered answered) = 0;
    virtual void Remove(const QString& key, Answered answered) = 0;
};

// The name under which the program's secrets stand in the system's keychain.
inline const QString kKeychainService = "Tarvolin Telemetry Decoder";

} // namespace tarvolin
