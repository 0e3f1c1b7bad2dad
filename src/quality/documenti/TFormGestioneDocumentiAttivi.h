#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QAction;
class QComboBox;
class QDockWidget;
class QLineEdit;
class QPushButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;

// "Gestione Documenti Attivi": the firm's documents in force by type, kept
// on the FTP server under their ids. A document added from a local file is
// pending until "Conferma" writes its row and uploads the file together.
class TFormGestioneDocumentiAttivi : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormGestioneDocumentiAttivi(QWidget* owner = nullptr);
    ~TFormGestioneDocumentiAttivi() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void AnnullaModifiche() override;

    // "Filtra", "Aggiungi" (a file dialog), a shell drop, "Conferma",
    // "Annulla", "Apri..." and "Stampa".
    void filtra();
    void aggiungi();
    void aggiungiFile(const QString& percorso);
    bool rilascioFile(const QStringList& percorsi);
    void conferma();
    void annullaDocumento();
    void apri();
    void stampa();

    RowSet& Documenti() { return documenti_; }
    const KvaReport& Report() const { return report_; }

    TFrameRegistroSpalla* frameRegistroTipologie = nullptr;
    QLineEdit* editFiltroTitolo;
    QLineEdit* editFiltroNomeFile;
    QPushButton* btnFiltra;
    KvaGriglia* gridDocumenti = nullptr;
    TFrameNavBarGriglia* navBarDocumenti;
    QAction* actApri;           // "Apri..."
    QAction* actAggiungi;       // "Aggiungi"
    QDockWidget* dpDettagli;    // "Dettagli Documento"
    QComboBox* cbTipoDocumento;
    QLineEdit* editTitolo;
    QLineEdit* editNomeFile;
    QLineEdit* editRevisione;
    QLineEdit* editUtente;
    KvaEditData* editCreato;
    KvaEditData* editModificato;
    QLineEdit* editEnte;
    QPushButton* btnConferma;
    QPushButton* btnAnnullaDocumento;

protected:
    void closeEvent(QCloseEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    void creaFiltro(QWidget* genitore);
    void creaGriglia(QWidget* genitore);
    void creaDettagli();
    void creaRegistro();
    void carica();
    void mostraDettaglio(int riga);
    void rigaCambiata(int riga);
    bool lasciaDocumento();

    QVariant tipo_;
    RowSet documenti_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> tipologie_;
    KvaReport report_;
    int rigaDettaglio_ = -1;
    bool staccato_ = false;
};
