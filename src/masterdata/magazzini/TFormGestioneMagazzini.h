#pragma once
#include "core/TFormRegistro.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "masterdata/magazzini/Magazzini.h"
#include <QString>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;

// The warehouses: code, name and role flags of the registry's focused
// warehouse, and the stock that lies in it, filtered by owner, class,
// category and date, with or without lots and production phases.
//
// A warehouse the system relies on is shown read only: any attempt to change
// it is refused with a message, and it cannot be deleted here. The stock
// list is read only when the user applies the filters ("Applica Filtri"),
// never when a warehouse is loaded.
class TFormGestioneMagazzini : public TFormRegistro {
    Q_OBJECT
public:
    // The lot-label print of the stock rows, offered by a later subsystem.
    static const QString ServizioEtichettaLotto;   // "TDataModuleStampaLottoIngresso.StampaEtichettaLotto"
    using FirmaEtichettaLotto = void(int IdLotto, bool Anteprima);

    explicit TFormGestioneMagazzini(QWidget* owner = nullptr);
    ~TFormGestioneMagazzini() override;

    bool actStampaExecute() override;

    // What the buttons do (tests call them).
    void ApplicaFiltri();
    void AggiornaOpzioneLotti();
    // Opens the article of a stock row in the article window.
    void ApriArticolo(int riga);
    void StampaEtichettaLotto();

    RowSet& Magazzino() { return magazzino_; }
    RowSet& Giacenza() { return giacenza_; }
    const magazzini::FiltriGiacenza& FiltriApplicati() const { return filtri_; }
    const magazzini::TestiStampa& TestiStampa() const { return testiStampa_; }
    bool GiacenzaAperta() const { return giacenzaAperta_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroMagazzini;
    QGroupBox* gbMagazzino;
    QLineEdit* editCodiceMagazzino;
    QLineEdit* editNomeMagazzino;
    QCheckBox* cbDiSistema;
    QCheckBox* cbContoLavoro;
    QCheckBox* cbContoDeposito;
    QCheckBox* cbWorkInProgress;
    QCheckBox* cbAttesaControllo;
    QCheckBox* cbZonaFranca;
    QCheckBox* cbAttesaSpedizione;
    QCheckBox* cbControlloTecnico;
    QCheckBox* cbStoccaggio;
    QCheckBox* cbNonConformi;
    QCheckBox* cbContoVisioneEsterno;
    QCheckBox* cbContoVisioneInterno;
    QCheckBox* cbSfridi;
    QCheckBox* cbDeterminaGiacenza;
    QCheckBox* cbDeterminaDisponibilita;
    QGroupBox* gbFiltri;                   // "Filtri Di Visualizzazione"
    QComboBox* cbProprietario;
    QComboBox* cbClasseArticolo;
    QComboBox* cbCategoriaArticolo;
    QCheckBox* cbFiltraPerData;
    KvaEditData* editDataControllo;
    QCheckBox* cbConsideraFasi;
    QCheckBox* cbVisualizzaLotti;
    QCheckBox* cbGiacenzaZero;
    QPushButton* btnApplicaFiltri;
    KvaGriglia* gridGiacenza;
    TFrameNavBarGriglia* navBarGiacenza;
    QAction* nbiEtichettaLotto;            // "nbiAusiliario1" of the stock bar

protected:
    void showEvent(QShowEvent* evento) override;
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    // The warehouse's fields; the stock list shown belonged to the warehouse left.
    void mostraTestata() override;
    QString codiceSalvato() const override { return magazzini::codiceLetto(magazzino_); }
    QString didascaliaRecord() const override;
    QString didascaliaNuovo() const override { return QStringLiteral("Gestione Magazzino: Nuovo Magazzino"); }
    // Its own question; a system warehouse is refused without one.
    bool eliminazioneConfermata() override;
    void eliminaSalvato(UnitOfWork& uow) override;
    // A warehouse still used: "Impossibile eliminare il magazzino".
    bool eliminazioneRifiutata(const EKvaError& e) override;
    void scartaModificheTestata() override { magazzino_.cancelUpdates(); }
    QTabWidget* schedePagine() const override { return nullptr; }
    QWidget* campoNuovo() const override;
    bool fuocoSulNuovo() const override { return true; }

private:
    void creaTestata();
    void creaFiltri();
    void creaGiacenza();
    void creaRegistro();
    void riempiListe();
    void mostraMagazzino();
    void applicaSistema();
    void campoModificato();
    void chiudiGiacenza();
    void mostraColonneOpzionali();
    void filtraPerDataCambiato(bool attivo);
    void giacenzaZeroCambiata();
    bool tentativoSuSistema(QObject* oggetto, QEvent* evento);
    QString categoriaScelta() const;

    RowSet magazzino_;
    RowSet giacenza_;
    RowSet listaProprietari_;
    RowSet listaClassi_;
    RowSet listaCategorie_;
    magazzini::FiltriGiacenza filtri_;
    magazzini::TestiStampa testiStampa_;
    bool giacenzaAperta_ = false;
    LegameCampi* legami_;
    KvaReport report_;
};
