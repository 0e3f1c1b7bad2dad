#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>

// The client's own time zone set, for as long as it lives, to one whose date
// is not Rome's at this moment (UTC+14 from Rome's 11:00, UTC-11 before its
// 12:00: at any hour one of them is on another day), as on a client whose
// clock is not on Italian time.
class FusoDelClient {
public:
    FusoDelClient() : prima_(qgetenv("TZ")), cera_(qEnvironmentVariableIsSet("TZ")) {
        const QDateTime adesso = QDateTime::currentDateTimeUtc();
        roma_ = adesso.toTimeZone(QTimeZone("Europe/Rome")).date();
        const bool avanti = adesso.toTimeZone(QTimeZone("Pacific/Kiritimati")).date() != roma_;
        qputenv("TZ", avanti ? "Pacific/Kiritimati" : "Pacific/Pago_Pago");
        tzset();
    }
    ~FusoDelClient() {
        if (cera_) qputenv("TZ", prima_);
        else qunsetenv("TZ");
        tzset();
    }
    // Today in Rome, the sessions' zone.
    QDate oggiARoma() const { return roma_; }
    FusoDelClient(const FusoDelClient&) = delete;
    FusoDelClient& operator=(const FusoDelClient&) = delete;

private:
    QByteArray prima_;
    bool cera_;
    QDate roma_;
};
