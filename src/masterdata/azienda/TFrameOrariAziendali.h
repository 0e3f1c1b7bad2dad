#pragma once
#include "core/FrameGestione.h"
#include "masterdata/azienda/OrariAziendali.h"
#include <QList>
#include <QWidget>

class KvaGriglia;
class QLabel;
class QTabWidget;
class TFrameNavBarGriglia;
class TKvaCalendar;

// The page "Orari Aziendali" of the company window: the working week, the
// day categories and the recurring holidays ("Orari"), and the calendar of
// the current year as the database computes it ("Calendario"). The calendar
// shows what is stored: pending changes appear after the company save, the
// next time the tab is shown.
class TFrameOrariAziendali : public QWidget, public FrameGestione {
    Q_OBJECT
public:
    explicit TFrameOrariAziendali(QWidget* parent = nullptr);
    ~TFrameOrariAziendali() override;

    // The day categories are kept (and written) by the lookup-tables page;
    // this page shows the same rows. Until then it shows rows of its own,
    // which it never writes.
    void impostaCategorie(RowSet* categorie);
    RowSet* categorie() const { return categorie_; }
    // Refills the twelve months of the current year from the database.
    void CaricaCalendari();
    int annoCalendario() const { return annoCalendario_; }

    void caricaPer(const gestione::ChiaviRecord& chiavi) override;
    bool modificato() const override;
    // The week, then the holidays, in the host's unit of work.
    gestione::ParteSalvataggio parteSalvataggio() override;

    DatiOrari& Dati() { return dati_; }
    TKvaCalendar* Calendario(int mese) const;
    QLabel* EtichettaMese(int mese) const;

    // Components (objectName in quotes).
    QTabWidget* schede;                   // "pcOrariAziendali"
    QWidget* paginaOrari;                 // "tsOrari"
    QWidget* paginaCalendario;            // "tsCalendario"
    KvaGriglia* gridSettimana;            // "gridSettimanaLavorativa"
    KvaGriglia* gridCategorie;            // "gridCategorieGiorno"
    KvaGriglia* gridFestivita;            // "gridAltreFestivita"
    TFrameNavBarGriglia* navBarSettimana;
    TFrameNavBarGriglia* navBarCategorie;
    TFrameNavBarGriglia* navBarFestivita;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaOrari();
    void creaCalendari();
    void disponiCalendari();
    KvaGriglia* creaGriglia(QWidget* riquadro, const QString& nome, TFrameNavBarGriglia*& barra);
    void mostraRighe();

    DatiOrari dati_;
    RowSet* categorie_ = &dati_.categorie;
    QList<TKvaCalendar*> calendari_;
    QList<QLabel*> etichette_;
    int annoCalendario_ = 0;
};
