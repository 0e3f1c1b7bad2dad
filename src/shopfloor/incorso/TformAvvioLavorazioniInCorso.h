#pragma once
#include "db/RowSet.h"
#include "shopfloor/incorso/avvioLavorazioni.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>

class Connection;
class KvaGriglia;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class RilascioRegistro;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Avvio Lavorazioni In Corso": starts work in progress for the listed
// operators on a ticket, machine, terminal and cause; in change mode
// ("Cambio Lavorazione") their current work ends at the start first. A plain
// dialog owned by the monitor, not modal; the rules are in
// avvioLavorazioni.h.
class TformAvvioLavorazioniInCorso : public QMainWindow {
    Q_OBJECT
public:
    // `areaMonitor` chooses the registries' conditions at creation.
    explicit TformAvvioLavorazioniInCorso(QWidget* owner = nullptr, const QString& areaMonitor = {});

    // ---- operations of the monitor, in this order ----
    void AggiungiOperatore(int idOperatore);
    void ImpostaBolla(const QString& codiceBolla);
    void ImpostaCausale(const QString& idCausale);
    void ImpostaModalitaCambio();
    void ImpostaArea(const QString& codiceArea);
    void FiltraBollePerArea(const QString& codiceArea);

    // ---- commands ----
    void SvuotaCampi();
    // "Avvia" / "Cambia Attivita": true when the work started (the dialog closes).
    bool Avvia();

    bool ModalitaCambio() const { return modalitaCambio_; }
    RowSet& Operatori() { return operatori_; }

    KvaGriglia* gridOperatori;
    QComboBox* cbTerminale;
    QLineEdit* editBolla;
    QLineEdit* editDescrizione;
    QLineEdit* editArea;
    QComboBox* cbRisorsa;
    QDateTimeEdit* editDataOraAvvio;
    QLabel* lblProgrammazione;
    QComboBox* cbCausale;
    QPushButton* btnAvvia;
    QPushButton* btnSvuota;
    QPushButton* btnEsci;
    QComboBox* lkArea;
    TFrameRegistroSpalla* registroOperatori;
    TFrameRegistroSpalla* registroBolle;

signals:
    // The work was started: the monitor reloads.
    void lavorazioniAvviate();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void creaParametri();
    void creaRegistri(const QString& areaMonitor);
    void caricaCausali(const QString& codiceArea);
    // The start field set to the server's now, remembered for aggiornaProgrammazione.
    void mostraAdesso();
    void aggiornaProgrammazione();
    bool rilascioOperatori(const PayloadRegistro& payload);
    bool rilascioBolla(const PayloadRegistro& payload);
    avvioLavorazioni::Avvio avvioDaiCampi() const;
    QList<QWidget*> campiMancanti(const avvioLavorazioni::Avvio& a) const;
    void aggiornaCampiMancanti();

    Connection& db_;
    RowSet operatori_;
    bool modalitaCambio_ = false;
    QDateTime adessoLetto_;
    QElapsedTimer daAdessoLetto_;
};
