#pragma once
#include <QObject>
#include <QString>
#include <functional>

// The two answers of one update check: the versions the update server
// publishes for the program and for the database of the own company.
struct RispostaControlloAggiornamenti {
    QString versioneProgramma;
    QString versioneDB;
};

// The update data module: the background check of the program and database
// versions, the database upgrade and the program update. One instance,
// created at start-up.
class TMDKanvatraUpdate : public QObject {
    Q_OBJECT
public:
    using GestoreRisposta = std::function<void(const RispostaControlloAggiornamenti&)>;

    explicit TMDKanvatraUpdate(QObject* owner = nullptr);
    ~TMDKanvatraUpdate() override;

    // Starts a check in the background; the answers go to `risposta` on the
    // main thread, or to the standard comparison when it is empty. The check
    // against the update server is not part of the program yet: the call keeps
    // the versions and reports nothing, as a check that finds no update.
    void ControllaAggiornamenti(const QString& versioneProgramma, const QString& versioneDB,
                                GestoreRisposta risposta = {});

    // The versions of the last check started.
    QString VersioneProgramma;
    QString VersioneDB;
    int ControlliAvviati() const { return controlliAvviati_; }

private:
    int controlliAvviati_ = 0;
};

// The one instance (nullptr until start-up creates it).
extern TMDKanvatraUpdate* MDKanvatraUpdate;
