#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <memory>
#include <vector>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
class TFrameRegistroSpallaConFiltro;
struct PayloadRegistro;

// "Gestione Listini": the customers' price lists. A list code has numbered
// revisions; the header shows the current one and the article grid its
// articles, each with its price breaks in the detail grid. Only the newest
// revision's prices can be edited. The registries on the right give the
// articles to add ("Articoli") and the filter of a change of prices by
// percentage ("Gestione Prezzi").
//
// The rules without widgets are in Listini.h.
class TFormGestioneListini : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormGestioneListini(QWidget* owner = nullptr);
    ~TFormGestioneListini() override;

    // Key values: list code, revision (the newest when it is not there).
    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;
    bool actStampaExecute() override;

    // The toolbar's and the price bar's own operations (tests call them).
    void RevisionaListino();
    void ImportaListino();
    void InserisciArticoliTrovati();
    void AggiungiQuantita();
    void EliminaQuantita();
    void EliminaArticolo();
    void ApplicaFiltro();
    void Esegui();
    // What a drop on the article grid does.
    bool rilascioArticoli(const PayloadRegistro& payload);
    // Shows the revision at `riga` of the revisions (0 = the newest).
    void MostraRevisione(int riga);

    RowSet& Revisioni() { return revisioni_; }
    RowSet& Articoli() { return articoli_; }
    // The price breaks shown (the focused article's); nullptr without one.
    RowSet* PrezziArticolo() const;
    int RigaRevisione() const { return rigaRevisione_; }
    bool RevisioneRecente() const { return rigaRevisione_ == 0; }
    KvaReport& Report() { return report_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroListini;
    TFrameRegistroSpallaConFiltro* frameRegistroArticoli;
    TFrameRegistroSpallaConFiltro* frameRegistroGestionePrezzi;
    QLineEdit* editCodiceListino;
    QLineEdit* editRevisione;
    QLineEdit* editDescrizione;
    KvaEditData* editValiditaDal;
    KvaEditData* editValiditaAl;
    QComboBox* comboValuta;
    QCheckBox* checkListinoDefault;
    QCheckBox* checkIncludiIva;
    KvaGriglia* gridRevisioni;          // "Validità Listino"
    QLineEdit* editRicercaArticoli;     // "Ricerca per Codice o Descrizione"
    KvaGriglia* gridArticoli;
    KvaGriglia* gridPrezzi;             // the detail of gridArticoli
    TFrameNavBarGriglia* navBarPrezzi;
    QAction* nbiEliminaArticolo;
    QAction* nbiFattibilita;
    QAction* actRevisionaListino;
    QAction* actImportaListino;
    QAction* actStampaArticoli;
    QPushButton* btnInserisciArticoliTrovati;
    QLineEdit* editVariazione;          // "Variazione del  " ... "% su prezzo"
    QCheckBox* checkArrotonda;          // "Arrotonda all'unità"
    QPushButton* btnApplicaFiltro;
    QPushButton* btnEsegui;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaTestata(QWidget* parent);
    void creaArticoli(QWidget* parent);
    void creaRegistri();
    void creaGestionePrezzi(TFrameRegistroSpallaConFiltro* registro);
    void creaAzioni();
    void caricaRevisioni(const QString& codice, int revisione);
    void caricaArticoli();
    void ricaricaMantenendoArticolo();
    void posizionaArticolo(const QString& codice, const QVariant& revisione);
    void applicaRicerca();
    void impostaModificabile(bool modificabile);
    void aggiornaDidascalia();
    void mostraVuoto();
    QString codiceCorrente() const;
    int revisioneCorrente() const;
    std::vector<RowSet*> prezziCaricati() const;

    RowSet revisioni_;
    RowSet articoli_;
    RowSet testataStampa_;
    RowSet prezziStampa_;
    int rigaRevisione_ = -1;
    FrammentoSql filtro_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> valute_;
    KvaReport report_;
};
