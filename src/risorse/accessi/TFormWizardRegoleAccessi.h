#pragma once
#include "core/grid/KvaRowSetModel.h"
#include "db/RowSet.h"
#include "risorse/accessi/WizardRegoleAccessi.h"
#include <QDialog>
#include <QStyledItemDelegate>
#include <array>

class KvaEditData;
class KvaGriglia;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimeEdit;
class QTreeWidget;
class TcxKvaCustomListView;

// The days of an access rule by name, from the bit string of its weekday mask.
class DelegatoGiorniSettimana : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& valore, const QLocale& locale) const override;
};

// Shows the weekday bits of `campo` as day names.
void mostraGiorniSettimana(KvaGriglia* griglia, const QString& campo);

// The wizard that generates access rules: groups, areas, periods, then days
// and time windows; every combination becomes one rule, shown for review
// (each can be switched off) and written on "&Finish". Ends with OK after
// writing, with Cancel otherwise.
class TFormWizardRegoleAccessi : public QDialog {
    Q_OBJECT
public:
    enum Pagina { PaginaBenvenuto, PaginaGruppi, PaginaAree, PaginaPeriodi, PaginaGiorni, PaginaRiepilogo };

    explicit TFormWizardRegoleAccessi(QWidget* owner = nullptr);
    ~TFormWizardRegoleAccessi() override;

    int PaginaCorrente() const;
    // The wizard's buttons (tests call them).
    void Avanti();
    void Indietro();
    void Fine();
    void AggiungiPeriodo();
    void EliminaPeriodo();
    void EliminaTuttiPeriodi();
    // The end-time check after an edit: giorno -1 the general window, 0..6 Monday..Sunday.
    void ControllaOraFine(int giorno);

    // What the pages hold now.
    wizardRegole::Scelte SceltePagine() const;
    // The day "Qualsiasi Periodo" counts from (today unless a test says otherwise).
    void ImpostaOggi(const QDate& oggi) { oggi_ = oggi; }
    RowSet& Riepilogo() { return riepilogo_; }

    // Components.
    QStackedWidget* pagine;
    QLabel* labelTitolo;
    QLabel* labelSottotitolo;
    TcxKvaCustomListView* lvGruppi;
    TcxKvaCustomListView* lvAree;
    QCheckBox* cbQualsiasiPeriodo;
    KvaEditData* editDataInizio;
    KvaEditData* editDataFine;
    QPushButton* btnAggiungiPeriodo;
    QPushButton* btnEliminaPeriodo;
    QPushButton* btnEliminaTutti;
    QTreeWidget* lvPeriodi;
    QRadioButton* rbFasceOrarie;
    QRadioButton* rbGiorniSettimana;
    QCheckBox* cbQualsiasiOra;
    QTimeEdit* teOraInizio;
    QTimeEdit* teOraFine;
    QCheckBox* cbTuttiGiorni;
    std::array<QCheckBox*, 7> cbGiorni{};
    std::array<QTimeEdit*, 7> teInizioGiorni{};
    std::array<QTimeEdit*, 7> teFineGiorni{};
    KvaGriglia* gridRiepilogo;
    QPushButton* btnIndietro;
    QPushButton* btnAvanti;
    QPushButton* btnFine;
    QPushButton* btnAnnulla;

public slots:
    void done(int risultato) override;

private:
    QWidget* creaPaginaBenvenuto();
    QWidget* creaPaginaLista(TcxKvaCustomListView*& lista, const char* nome);
    QWidget* creaPaginaPeriodi();
    QWidget* creaPaginaGiorni();
    QWidget* creaPaginaRiepilogo();
    void caricaListe();
    void mostraPagina(int pagina);
    void aggiornaPeriodi();
    void aggiornaModalitaGiorni();
    void aggiornaGiorno(int giorno);
    void tuttiGiorniCambiato(bool selezionato);
    // The message of a page that may not be left yet; empty when it may.
    QString controlloPagina(int pagina) const;

    RowSet gruppi_;
    RowSet aree_;
    RowSet riepilogo_;
    QList<wizardRegole::Periodo> periodi_;
    QDate oggi_;   // the database's today, read as the wizard opens
    bool tabelleCreate_ = false;
};
