#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "masterdata/articoli/TNoModFieldsList.h"
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class KvaGriglia;
class KvaReport;
class LegameCampi;
class ListaLookup;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolButton;
class TFrameAllegati;
class TFrameAttributiArticolo;
class TFrameAttrezzatureArticolo;
class TFrameEtichetteArticolo;
class TFrameImmaginiArticolo;
class TFramePreformaturaArticolo;
class TFrameProgrammiArticolo;
class TFrameImpegniArticolo;
class TFrameMagazzinoArticolo;
class TFrameVenditeArticolo;
class TFrameCostiArticolo;
class TFrameAcquistiArticolo;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// The article registry: the article record with its classification, and the
// pages that later bring stock, purchasing, sales, costs, bills of materials,
// programs, tools, labels and images of the article.
//
// Rules without widgets are in Articoli.h (record, save, delete), the
// attributes in AttributiArticolo.h, the list and the clone in
// RegistroArticoli.h. The window binds the header and the first page to the
// article row, loads each page when it is first shown for the article (the
// table of CaricaPaginaAttiva), and saves every page in one unit of work in
// the order the parts are declared; a page of a later subsystem replaces its
// placeholder part by name and adds its entry to the page table, so neither
// the load nor the save changes when it arrives.
class TFormArticoli : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormArticoli(QWidget* owner = nullptr);
    ~TFormArticoli() override;

    // ---- the form protocol ----
    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void ApriConParametri(const ParametriGestione& Parametri) override;
    void ApriPerInserimento(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AggiornaDati() override;
    void AnnullaModifiche() override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;

    // Positions the list on the record, then shows the purchasing page.
    void ApriSuFornitore(const QString& Campo, const QVariant& Valore, const QString& CodiceFornitore, int Indice);
    // Reads every look-up list again, and the default account.
    void ApriTabelleCollegate();
    // Loads the data of the page in front, as its entry in the page table says.
    void CaricaPaginaAttiva();
    // Freezes the guarded fields and the code when the article has movements.
    void BloccaCampiMovimentati();

    // ---- toolbar and panels (tests call them) ----
    void ClonaArticolo();
    void StampaEtichettaArticolo();
    void StampaElencoArticoli();
    // "Schede Lavorazione": the article with the phases, tools and programs of its revision.
    void StampaSchedeLavorazione();
    // The selectors above the list changed: the list's fixed condition follows.
    void ImpostaFiltroRegistro();
    // "<TUTTI>" and every owner of the articles in the "Proprietario" selector.
    void CaricaProprietari();
    // A customer dropped on the owner: it becomes the article's owner.
    bool rilascioProprietario(const PayloadRegistro& payload);
    // A typed character for the key sequence that shows "Mostra Movimenti".
    void tastoDigitato(QChar tasto);
    // The stock page's revision selector and its per-warehouse stock (the revision operations refresh them).
    void CaricaRevisioniMagazzino();
    void CaricaGiacenzaMagazzini();

    // ---- pages ----
    // When a page's data are read: once per article, once per article and
    // then nothing more of the pass, or every time the page comes to the front.
    enum class Caricamento { UnaVolta, UnaVoltaStop, OgniVolta };
    // A page of tcArticoli with content: its loader and, when given, when the
    // page is visible. A page added again replaces its entry.
    void registraPaginaArticolo(QWidget* pagina, Caricamento quando, std::function<void()> carica,
                                std::function<bool()> visibile = {});
    // Shows each page that has content and whose condition holds.
    void aggiornaVisibilitaPagine();
    // The page titled `titolo` (nullptr when none).
    QWidget* pagina(const QString& titolo) const;
    bool paginaVisibile(const QString& titolo) const;

    // ---- revisions and the bill-of-materials page (TFormArticoliRevisioni.cpp) ----
    // "Nuova Revisione" / "Crea Distinta" / "Crea Revisione": asks, saves the
    // article, creates its next revision and shows where the previous one is used.
    void NuovaRevisioneClick();
    // Creates the next revision (a copy of the newest one after revision 0) and shows it.
    void NuovaRevisioneArticolo();
    bool EsisteDistintaArticolo(const QString& CodiceArticolo);
    void EliminaRevisione();
    void ImportaDistintaBase();
    // The revision chosen in the header: its fields and its bill of materials are shown.
    void RevisioneSelezionata();
    // The tree's display mode: " 1° livello", "Ciclo di Lavoro", "Esploso (...)".
    void VisualizzazioneCambiata();
    // The where-used window of the selected revision.
    void ControllaRevisioneSelezionata();
    RowSet& Revisioni() { return revisioni_; }
    int RevisioneMassima() const { return revisioneMassima_; }

    // ---- state ----
    RowSet& Articolo() { return articolo_; }
    const TNoModFieldsList& CampiProtetti() const { return campiProtetti_; }
    QString codiceArticolo() const;
    // Whether the class chosen in the class look-up has a bill of materials / serial numbers.
    bool classeGeneraDistinta() const;
    bool classeGeneraSn() const;
    bool CreazioneRevisione() const { return creazioneRevisione_; }
    void ImpostaCreazioneRevisione(bool v) { creazioneRevisione_ = v; }
    QString descrizioneDi(const QComboBox* lookup) const;

    // Report the prints use (tests read what was fed to it).
    KvaReport& Report() { return *report_; }

    // ---- components (objectName in quotes where it differs) ----
    TFrameRegistroSpalla* FrameRegistroArticoli;
    TFrameRegistroSpalla* FrameRegistroClienti;
    TFrameRegistroSpalla* FrameRegistroFornitori;
    QComboBox* comboFiltroAvanzato;          // "cbFiltroAvanzato"
    QComboBox* comboProprietari;             // "cbProprietari"

    QLineEdit* editCodiceArticolo;
    QLineEdit* editDescrizioneArticolo;
    QLineEdit* editCodiceSecondario;
    QLineEdit* editDescrizioneSecondaria;
    QComboBox* comboUnitaMisura;             // "lcbUM"
    QLineEdit* editDescrizioneUM;
    QComboBox* comboClasse;                  // "lcbClasse"
    QLineEdit* editDescrizioneClasse;
    QWidget* PanelRevisioneArticolo;
    QComboBox* comboRevisioni;               // "lcRevisioniArticolo"
    QLabel* labelDiRevisione;                // "lblDiRevisione"
    QLineEdit* editPartNumber;

    QTabWidget* tcArticoli;
    QComboBox* comboCategoria;               // "lcbCategoria"
    QLineEdit* editDescrizioneCategoria;
    QComboBox* comboCategoriaOmogenea;       // "lcCodiceCategoriaOmogenea"
    QLineEdit* editDescrizioneCategoriaOmogenea;
    QComboBox* comboFamiglia;                // "lcCodiceFamiglia"
    QLineEdit* editDescrizioneFamiglia;
    QComboBox* comboMarca;                   // "lcCodiceMarca"
    QLineEdit* editDescrizioneMarca;
    QComboBox* comboClasseAcquisto;          // "lcClassiAcquisto"
    QLineEdit* editDescrizioneClasseAcquisto;
    QLabel* labelProprietario;               // "lblProprietario"
    QComboBox* comboProprietario;            // "lcProprietario"
    QLineEdit* editDescrizioneProprietario;
    QComboBox* comboMagazzino;               // "lcMagazzino"
    QLineEdit* editDescrizioneMagazzino;
    QComboBox* comboUMAcquisto;              // "lcUMMoltiplicatore"
    QLineEdit* editDescrizioneUMAcquisto;
    QLineEdit* edMoltiplicatoreEdit;
    QLabel* labelUMBase;                     // "lblUMBase"
    QLineEdit* editLocazione;
    QCheckBox* checkSoggettoAControllo;
    QCheckBox* checkTracciabile;
    QCheckBox* checkBeneMateriale;
    QCheckBox* checkFittizio;
    QCheckBox* checkDaAttualizzare;
    QCheckBox* checkObsoleto;
    QCheckBox* checkRichiedeEtichette;
    QCheckBox* checkDipendenzaInOrdine;
    QCheckBox* checkCompatibile;             // "ckCompatibileCon"
    QLineEdit* editCodiceArticoloCompatibile;
    QLineEdit* editArticoloSfrido;
    QComboBox* comboUMArticoloSfrido;        // "editUMArticoloSfrido"
    QComboBox* comboTipoEtichettaIngresso;   // "editTipoEtichettaIngresso"
    QGroupBox* gbAmministrazione;
    QComboBox* comboCodiciIva;               // "editCodiciIva"
    QLineEdit* editPercentualeIva;
    QComboBox* comboConto;                   // "editCodiceConto"
    QLineEdit* editDescrizioneConto;
    QCheckBox* checkValidoProvvigione;
    QPlainTextEdit* editNote;
    KvaGriglia* gridPresenteInDistinte;
    QTextEdit* editIstruzioniControllo;      // "richIstruzioniDiControllo"
    TFrameAllegati* frameAllegati = nullptr;           // none when not registered
    TFrameAttributiArticolo* frameAttributi;
    TFrameImpegniArticolo* frameImpegni = nullptr;    // "FrameImpegniArticolo"
    TFrameMagazzinoArticolo* frameMagazzino = nullptr;   // "FrameMagazzinoArticolo"
    TFrameVenditeArticolo* frameVendite = nullptr;     // "FrameVenditeArticolo"
    TFrameCostiArticolo* frameCosti = nullptr;         // "FrameCostiArticolo"
    TFrameAcquistiArticolo* frameAcquisti = nullptr;   // "FrameAcquistiArticolo"
    QWidget* frameDistintaBase = nullptr;              // none when not registered
    // Production data and small satellites (TFormArticoliProduzione.cpp).
    TFrameProgrammiArticolo* frameProgrammi = nullptr;        // "FrameProgrammiArticolo"
    TFrameAttrezzatureArticolo* frameAttrezzature = nullptr;  // "FrameAttrezzatureArticolo"
    TFrameEtichetteArticolo* frameEtichette = nullptr;        // "FrameEtichetteArticolo"
    TFrameImmaginiArticolo* frameImmagini = nullptr;          // "FrameImmaginiArticolo"
    TFramePreformaturaArticolo* framePreformatura = nullptr;  // "FramePreformaturaArticolo"
    QPushButton* btnMostraMovimenti;
    // The BOM page's revision fields and buttons.
    QLineEdit* editIdDistinta;
    QTextEdit* editNoteRevisione;              // "richNoteRevisione"
    QComboBox* comboVisualizzazione;           // "cbVisualizzazioneDistinta"
    QPushButton* btnEliminaRevisione;
    QPushButton* btnControlloRevisione;
    TFrameAllegati* frameAllegatiDistinta = nullptr;   // none when not registered

    QAction* actNuovaRevisione;
    QAction* actImportaDistintaBase;
    QAction* actClonaArticolo;
    QMenu* menuStampa;                       // "smStampa"
    QToolButton* btnMenuStampa;
    QAction* actStampaDistintaOrizzontale;
    QAction* actStampaDistintaVerticale;
    QAction* actStampaDistintaEsploso;
    QAction* actStampaEsplosoCosti;
    QAction* actStampaCostiQuantitativi;
    QAction* actStampaEtichettaArticolo;
    QAction* actStampaElencoArticoli;
    QAction* actStampaSchedeLavorazione;

protected:
    void showEvent(QShowEvent* evento) override;
    // Typed characters also feed the key sequence, whichever control has the focus.
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;

private:
    struct PaginaArticolo {
        QWidget* pagina = nullptr;
        Caricamento quando = Caricamento::UnaVolta;
        std::function<void()> carica;
        std::function<bool()> visibile;
        bool caricata = false;
    };

    void creaListe();
    void creaBarra();
    void creaTestata();
    void creaPagine();
    QWidget* creaInformazioniAnagrafiche();
    QWidget* creaIstruzioniControllo();
    void creaRegistri();
    void creaParti();
    void creaPagineConContenuto();
    void creaDistintaBase();
    // The prints of the "Stampa" menu made by the BOM frame, shown when it offers them.
    void creaStampeDistinta();
    // The BOM frame holding the article's selected revision, ready to print.
    QWidget* distintaDaStampare();
    // The pages of programs, tools, labels, images and preforming, their parts and loaders.
    void creaPagineProduzione();
    void registraPagineProduzione();
    void chiudiPagineProduzione();
    QVariant revisioneProduzione(const QVariant& senzaRevisioni) const;
    void collegaEventi();

    void mostraArticolo();
    void mostraDescrizioni();
    void mostraMoltiplicatore(int decimali);
    void mostraIstruzioni();
    void mostraCompatibile();
    void mostraRevisioni();
    void azzeraPagine();
    void classeCambiata();
    void unitaMisuraCambiata();
    void categoriaCambiata();
    void codiceIvaCambiato();
    void moltiplicatoreDigitato();
    void istruzioniModificate();
    void compatibileCliccato();
    void aggiornaCaption();
    void bloccaCodice(bool bloccato);
    void controllaMoltiplicatore();
    void preparaRigaPerSalvataggio();
    void caricaPresenteInDistinte();
    // No article shown (the list is empty).
    void ApriVuoto();
    // A change of a look-up made by the user, not by a load.
    bool modificaUtente() const;
    gestione::ParteSalvataggio parteRevisioneZero();
    // The BOM page's revision header (TFormArticoliRevisioni.cpp).
    void creaPaginaRevisione(QWidget* pagina, QBoxLayout* layout);
    gestione::ParteSalvataggio parteRevisioni();
    void mostraRevisioneSelezionata();
    void riposizionaSuUltimaRevisione();
    void caricaDistintaSelezionata(bool solaLettura);
    int revisioneSelezionata() const;
    bool distintaModificata() const;
    gestione::ChiaviRecord chiaviArticolo() const;
    void descrizione(QComboBox* lookup, QLineEdit* box, std::shared_ptr<ListaLookup> lista, const QString& colonnaNome);

    // A look-up with the box beside it that shows the looked-up row's name.
    struct DescrizioneLookup {
        QComboBox* lookup = nullptr;
        QLineEdit* box = nullptr;
        std::shared_ptr<ListaLookup> lista;
        QString colonnaNome;
    };

    RowSet articolo_;
    // The version of the stored article the window shows (null for a new one).
    QVariant versioneArticolo_;
    RowSet revisioni_;
    RowSet presenteInDistinte_;
    TNoModFieldsList campiProtetti_;
    LegameCampi* legami_;
    LegameCampi* legamiRevisione_ = nullptr;
    int visualizzazione_ = 0;
    std::shared_ptr<ListaLookup> unita_;
    std::shared_ptr<ListaLookup> classi_;
    std::shared_ptr<ListaLookup> categorie_;
    std::shared_ptr<ListaLookup> categorieOmogenee_;
    std::shared_ptr<ListaLookup> famiglie_;
    std::shared_ptr<ListaLookup> marche_;
    std::shared_ptr<ListaLookup> classiAcquisto_;
    std::shared_ptr<ListaLookup> proprietari_;
    std::shared_ptr<ListaLookup> magazzini_;
    std::shared_ptr<ListaLookup> codiciIva_;
    std::shared_ptr<ListaLookup> conti_;
    std::shared_ptr<ListaLookup> tipiEtichettaIngresso_;
    QList<DescrizioneLookup> descrizioni_;
    QList<PaginaArticolo> pagineArticolo_;
    QWidget* ultimaPaginaCaricata_ = nullptr;
    QString contoPredefinito_;
    std::unique_ptr<KvaReport> report_;
    int revisioneMassima_ = -1;
    bool creazioneRevisione_ = false;
    bool distintaCaricata_ = false;
    // While an article is read, the handlers of class, unit and multiplier stay still.
    bool caricamento_ = false;
    // The code stays as saved until the article is read again.
    bool codiceBloccato_ = false;
};
