#pragma once
#include "core/Gestione.h"
#include "core/grid/MimeRegistro.h"
#include "db/RowSet.h"
#include "masterdata/fornitori/ArticoliFornitore.h"
#include "masterdata/soggetti/OspiteFrameSoggetto.h"
#include <QWidget>
#include <memory>
#include <vector>

class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolBox;
class QToolButton;
class TFormGestione;
class TFormImportaListinoFornitori;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;

// The supplier window's tab "Articoli per Fornitore": the articles the
// supplier sells (one row per article and brand, added by dragging them from
// the article registry) with, beside them, the supply data of the focused
// row, its price breaks and the supplier's purchase and order history. The
// rows are the window's pending changes, written by its save through
// parteArticoli and partePrezzi; "Imposta come Fornitore Principale" and the
// copy of another supplier's list write at once, each in its own unit of work.
//
// The rules without widgets are in ArticoliFornitore.h.
class TFrameArticoliFornitore : public QWidget {
    Q_OBJECT
public:
    explicit TFrameArticoliFornitore(OspiteFrameSoggetto ospite, QWidget* parent = nullptr);
    ~TFrameArticoliFornitore() override;

    // The article registry "Registro Articoli", in a dock of the window
    // collapsed at its edge; the rows dragged from it become supplier articles.
    TFrameRegistroSpalla* creaRegistroArticoli(TFormGestione* finestra);
    // The parts "articoli_fornitore" and "prezzi_fornitore" in place of the window's placeholders.
    void aggiungiParti(gestione::SalvataggioGestione& salvataggio);

    // The supplier's rows and breaks (none for an empty code); the histories are emptied.
    void carica(const QString& fornitore);
    // Re-reads the look-up lists (F5).
    void ricaricaListe();

    // What the controls do (tests call them).
    bool rilascioArticoli(const PayloadRegistro& payload);
    void scegliArticolo(int riga, const QString& codice);
    void scegliMarca(int riga, const QString& marca);
    void eliminaArticolo();
    void nuovoPrezzo();
    // The search button: the list's local filter from the two texts.
    void filtra();
    void impostaPrincipale();
    void importaArticoli();
    void mostraStoricoAcquisti();
    void mostraStoricoOrdini();
    void mostraGrafico();
    void apriDDTIngresso();
    void apriOrdineFornitore();
    void impostaMostraArticoli(const QString& voce);
    // The rows the list shows now (the local filter applied), in their order.
    std::vector<int> righeFiltrate() const;
    int rigaCorrente() const;

    RowSet& Articoli() { return articoli_; }
    RowSet& Prezzi() { return prezzi_; }
    RowSet& Marche() { return marche_; }
    RowSet& StoricoAcquisti() { return storicoAcquisti_; }
    RowSet& StoricoOrdini() { return storicoOrdini_; }

    static inline const QString ClasseDDTIngresso = QStringLiteral("TFormIngressoDDT");
    static inline const QString ClasseOrdiniFornitore = QStringLiteral("TFormOrdiniFornitore");

    // Components (objectName in quotes where it differs).
    KvaGriglia* gridArticoliFornitore;
    TFrameNavBarGriglia* FrameNavBarArticoliFornitore;
    QLineEdit* editCercaArticolo;
    QLineEdit* editCercaMarca;
    QToolButton* btnCercaArticoli;
    QPushButton* btnImpostaPrincipale;
    QPushButton* btnImportaArticoli;
    QToolBox* nbInfoArticoli;
    QWidget* nbgInformazioni;
    QWidget* nbgListino;
    QWidget* nbgStoricoAcquisti;
    QWidget* nbgStoricoOrdini;
    QLineEdit* editUnitaMisura;
    QLineEdit* editClasseAcquisto;
    QLineEdit* editQuantitaMinima;
    QLineEdit* editLottoMinimo;
    QLineEdit* editLeadTime;
    QLineEdit* editTolleranza;
    QLineEdit* editQuantitaConfezione;
    QComboBox* comboUnitaMisuraAcquisto;
    QLineEdit* editBarCodeFornitore;
    QCheckBox* cbPrincipale;
    QCheckBox* cbFornitoreQualificato;
    KvaGriglia* gridListinoFornitore;
    TFrameNavBarGriglia* FrameNavBarListinoFornitore;
    QPushButton* btnMostraStoricoAcquisti;
    QSpinBox* editAnnoAcquisti;
    QCheckBox* ckSoloArticoloAcquisti;
    QPushButton* btnGraficoAcquisti;
    KvaGriglia* gridStoricoAcquisti;
    QToolButton* btnApriDDTIngresso;
    QPushButton* btnMostraStoricoOrdini;
    QSpinBox* editAnnoOrdini;
    QCheckBox* ckSoloArticoloOrdini;
    KvaGriglia* gridStoricoOrdini;
    QToolButton* btnApriOrdineFornitore;
    TFrameRegistroSpalla* frameRegistroArticoli = nullptr;
    QComboBox* comboMostraArticoli = nullptr;

signals:
    // Every change of the user to the rows.
    void modificato();

private:
    QWidget* creaElenco();
    QWidget* creaInformazioni();
    QWidget* creaListino();
    QWidget* creaStoricoAcquisti();
    QWidget* creaStoricoOrdini();
    void creaDelegati();
    void collegaModifiche(KvaGriglia* griglia);
    void rigaArticoloCambiata(int riga);
    void mostraPrezzi();
    void applicaFiltro();
    void aggiornaArticoli();
    void cambiato();
    QString articoloStorico(bool solo) const;
    QString fornitore() const;

    OspiteFrameSoggetto ospite_;
    RowSet articoli_;
    RowSet prezzi_;
    RowSet marche_;
    RowSet elencoArticoli_;
    RowSet storicoAcquisti_;
    RowSet storicoOrdini_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> unitaMisura_;
    QString filtroTesto_;
    QString filtroMarca_;
    QString marcheDi_;
    bool elencoLetto_ = false;
};
