#pragma once
#include "core/TFormGestione.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include "purchasing/ingresso_materiali/IngressoMateriali.h"
#include <memory>

class KvaGriglia;
class ListaLookup;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class KvaEditData;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;
class ServerIngressi;
class TFrameAllegati;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Ingresso Materiali" / "Ingresso Materiali Diretto": the goods of one
// incoming delivery note put into lots and warehouses article by article.
// The rules live in IngressoMateriali.h; each "Inserisci" is one unit of
// work of its own, the window has no save.
class TFormIngressoMaterialiDiretto : public TFormGestione {
    Q_OBJECT
    // true: from the intake area "AI00" ("Ingresso Materiali"); false: direct.
    Q_PROPERTY(bool DaAreaIngresso READ DaAreaIngresso WRITE ImpostaDaAreaIngresso)
public:
    explicit TFormIngressoMaterialiDiretto(QWidget* owner = nullptr);
    ~TFormIngressoMaterialiDiretto() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;

    bool DaAreaIngresso() const { return daAreaIngresso_; }
    void ImpostaDaAreaIngresso(bool valore);
    int IdDDT() const { return ddt_.idDDT; }
    const ingresso_materiali::DDT& Testata() const { return ddt_; }
    bool ModoCliente() const { return ddt_.cliente; }

    // The rows grid ("Righe Inserite") reloaded keeping the focused line.
    void CaricaRighe();
    const RowSet& Righe() const { return righe_; }
    // The focused line of the rows grid; not `presente` without one.
    ingresso_materiali::RigaDDT RigaCorrente() const;
    // Focusing a line: the entry panel from it.
    void RigaFocalizzata();

    // The entry panel's article by code and by supplier code.
    void ImpostaArticolo();
    void ImpostaArticoloFornitore();
    void MagazzinoScelto();
    void SNDigitato();

    // The entry panel's state as a step of `quantita` (purchase unit).
    ingresso_materiali::PassoIngresso PassoCorrente(const QString& CodiceArticolo, const QString& Magazzino,
                                                    int Revisione, const Decimal& Caratteristica,
                                                    const Decimal& Quantita, const QString& LottoFornitore) const;
    // One receipt step inside the caller's unit of work; returns 0, raises on failure.
    int InserisciArticolo(const QString& CodiceArticolo, const QString& Magazzino, int Revisione,
                          int IdDDTIngresso, const Decimal& Caratteristica, const Decimal& Quantita,
                          const QString& LottoFornitore);
    int TipoTracciabilita(const QString& CodiceArticolo);
    int CreaLotto(int IdDDTIngresso, int Revisione, const Decimal& Quantita, const QString& LottoFornitore,
                  const QString& CodiceArticolo);
    void StampaEtichetta(int Tipo, int Valore);
    // "Inserisci": checks, questions, one unit of work for all packages.
    void btnInserisciRigheClick();
    void PulisciPannello();
    const ingresso_materiali::EsitoPasso& UltimoPasso() const { return ultimoPasso_; }

    // Header ("Testata DDT")
    QLabel* labelCodiceBolla;
    QLabel* labelDataBolla;
    QLabel* labelDataRicevimento;
    QLabel* labelFornitore;
    QLabel* labelCausale;
    // Rows ("Righe Inserite")
    KvaGriglia* gridRighe;
    // Entry panel ("Inserimento")
    QLineEdit* editCodiceArticolo;
    QComboBox* cbRevisione;
    QLineEdit* editDescrizioneArt;
    QComboBox* ckMarca;
    QLineEdit* editCostruttore;
    QDoubleSpinBox* editQuantita;
    QLineEdit* editCodiceUnitaMisura;
    QLineEdit* edQuantitaMoltiplicata;
    QLabel* labelUnitaMisura;
    QComboBox* editMagazzini;
    QLineEdit* editNumeroColli;
    QCheckBox* cbDataScadenza;
    KvaEditData* editDataScadenza;   // empty: no expiry
    QCheckBox* ckStampaEtichetta;
    QCheckBox* ckPreviewEtichetta;
    QLineEdit* editSN;
    QGroupBox* panelCliente;
    QRadioButton* rbNuovoLottoCliente;
    QRadioButton* rbSceltaLottoCliente;
    QLineEdit* editLotto;
    QLineEdit* editVariante;
    QLineEdit* editVarianteExtra;
    QGroupBox* panelFornitore;
    QComboBox* editArticoliFornitore;
    QLineEdit* editLottoFornitore;
    QRadioButton* rbNuovoLottoFornitore;
    QRadioButton* rbSceltaLottoFornitore;
    QLineEdit* EditIdLottoDaFornitore;
    QComboBox* cbVarianteFornitore;
    QLineEdit* editVarianteExtraFornitore;
    QGroupBox* panelNonConformita;
    QComboBox* lkNonConformita;
    QLabel* labelDescrizioneNC;
    QGroupBox* panelAttributi;
    QTableWidget* gridAttributi;        // "Attributi Da Inserire"
    QPushButton* btnInserisci;
    QAction* actLetturaAutomatica;

    // "Elenco Ingressi" under the rows grid (per lot for kinds 1 and 2, per
    // article for 0 and 3), "Attributi Lotto", "Conferma Ingresso" and the exit.
    void CaricaElencoIngressi();
    bool ElencoPerLottoAperto() const { return elencoPerLotto_; }
    const RowSet& ElencoIngressi() const { return elencoIngressi_; }
    void EliminaIngresso();
    void EtichettaIngresso();
    void ClonaIngresso();
    void CaricaAttributiLotto();
    void AbilitaModificaAttributi();                     // toggles "Abilita Modifica"/"Disabilita Modifica"
    bool ModificaAttributiAbilitata() const { return modificaAttributi_; }
    void AggiungiAttributoLotto(const QString& CodiceAttributo);   // a drop from "Registro Attributi"
    void ModificaValoreAttributo(int Riga, const QString& Valore);
    void EliminaAttributoLotto();
    void ConfermaIngresso();
    void BloccaInserimento();
    bool InserimentoBloccato() const { return bloccata_; }
    void actEsciExecute() override;
    KvaGriglia* gridElencoIngressi;
    TFrameNavBarGriglia* navBarElencoIngressi;
    QAction* nbiEliminaIngresso;
    QAction* nbiEtichettaIngresso;
    QAction* nbiClonaIngresso;
    QGroupBox* panelAttributiLotto;
    QTableWidget* gridAttributiLotto;
    QPushButton* btnAbilitaModificaAttributi;
    QPushButton* btnEliminaAttributoLotto;
    QAction* actConfermaIngresso;

    // Side registries, attachments, the attributes to insert, the lot search.
    // Drops of "Registro Attributi" rows (false for any other registry): on
    // "Attributi Da Inserire", and on "Attributi Lotto" while editing.
    bool RilascioAttributiDaInserire(const PayloadRegistro& Payload);
    bool RilascioAttributiLotto(const PayloadRegistro& Payload);
    void EliminaAttributoDaInserire();
    void EliminaTuttiAttributiDaInserire();
    // "...": the lot search of the subject's kind, its choice into the panel.
    void CercaLotto();
    TFrameRegistroSpalla* FrameRegistroSpallaDDT;
    TFrameRegistroSpalla* FrameRegistroSpallaAttributi;
    TFrameAllegati* FrameAllegati1;
    QPushButton* btnEliminaAttributo;
    QPushButton* btnEliminaTuttiAttributi;
    QPushButton* btnCercaLottoCliente;
    QPushButton* btnCercaLottoFornitore;

    // "Lettura Automatica": the receipt terminals' server while it is down.
    void LetturaAutomatica();
    ServerIngressi* Server() const { return server_; }
    // The reply bytes of one terminal request, as the server sends them.
    QByteArray RichiestaTerminale(const QByteArray& Richiesta);

protected:
    // Closing stops the terminals' server.
    void closeEvent(QCloseEvent* evento) override;

private:
    void creaTestata();
    QWidget* creaElencoIngressi();
    void creaRegistri();
    void creaAllegati();
    void impostaSceltaLotto();
    void mostraAvanzamento(const QString& testo, int posizione);
    void creaRighe();
    void creaPannello();
    void mostraTestata();
    void caricaArticoliFornitore();
    void caricaMagazzini(bool soloControlloTecnico);
    QList<ingresso_materiali::AttributoLotto> attributiDaInserire() const;
    int rigaCorrente() const;

    bool daAreaIngresso_ = false;
    bool raggruppaLottiFornitore_ = false;
    ingresso_materiali::DDT ddt_;
    ingresso_materiali::UnitaArticolo unita_;
    ingresso_materiali::EsitoPasso ultimoPasso_;
    RowSet righe_, articoliFornitore_, magazzini_;
    RowSet elencoIngressi_, attributiLotto_;
    int tipoElenco_ = 0;
    bool elencoPerLotto_ = false;
    bool bloccata_ = false;
    bool modificaAttributi_ = false;
    ServerIngressi* server_ = nullptr;
    QTimer* chiusuraAvanzamento_ = nullptr;
    QVariant valoreElenco(const QString& campo) const;   // of the focused entry
    void ricaricaDDTChiamante();
};
