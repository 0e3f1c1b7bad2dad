#pragma once
#include "core/TFormGestione.h"
#include "core/report/KvaReport.h"
#include "db/Decimal.h"
#include "db/RowSet.h"
#include <QDateTime>
#include <QPointer>
#include <QString>

class KvaGriglia;
class QCheckBox;
class KvaEditDataOra;
class QLineEdit;
class QMenu;
class QTabWidget;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
class TThExecWait;

// "Inventario": a physical inventory from its definition (the wizard) to its
// application. The header (code, description, date and time), the tags of
// articles without serial numbers and those of serial numbers; commands to
// generate the tags in the background, add and count tags, import the
// device's readings, apply and undo the inventory, and print. The rules are
// in Inventario.h.
class TFormInventario : public TFormGestione {
    Q_OBJECT
public:
    // The lot-label services of purchasing, through the window registry.
    static const QString ServizioEtichettaNuovoLotto;   // void(int IdLotto)
    static const QString ServizioEtichettaIngresso;     // see FirmaEtichettaIngresso
    using FirmaEtichettaNuovoLotto = void(int IdLotto);
    using FirmaEtichettaIngresso = void(const QString& CodiceArticolo, int Revisione, int IdDdtIngresso,
                                        const Decimal& QuantitaPerEtichetta, bool Anteprima);

    explicit TFormInventario(QWidget* owner = nullptr);
    ~TFormInventario() override;

    void ApriPerModifica(const ParametriGestione& Parametri) override;
    void salvaDati() override;
    void AnnullaModifiche() override;
    bool actNuovoExecute() override;
    bool actEliminaExecute() override;
    bool actStampaExecute() override;

    // Called by the background worker (by name) and after it.
    Q_INVOKABLE void refreshRegistroPrincipale();
    Q_INVOKABLE void creaCartellini_h();
    // The same generation on the calling thread (the tag dialog's offer).
    void creacartellini(const QString& Codice);
    void EliminaCartellino(int IdCartellino, const QString& Codice);

    // What the toolbar and the grids' bars do (tests call them).
    TThExecWait* CreaCartelliniInventario();
    void btnApplicaInventarioClick();
    void btnAnnullaMovimentiClick();
    void btnImportaInventarioClick();
    void actGestioneCartelliniExecute();
    QWidget* CreaNuovoCartellino();
    void EliminaCartellinoFocalizzato();
    void StampaLotto();
    // The "Stampa" menu: one entry per template.
    void StampaVoce(const QString& Voce);
    // The tag print of one tag (0 = the list as shown).
    void StampaCartellini(int IdCartellino = 0);
    // Reopens both lists for the code shown.
    void RicaricaCartellini();
    void ImpostaToolbar();

    QString CodiceInventario() const;
    QDateTime DataInventario() const;
    RowSet& Cartellini() { return cartellini_; }
    RowSet& Serial() { return serial_; }
    KvaReport& Report() { return report_; }
    const RowSet* DatasetStampa(const QString& nome) const;
    int Caricamenti() const { return caricamenti_; }
    bool TabSerialAttiva() const;

    QLineEdit* editCodiceInventario;
    QLineEdit* editDescrizioneInventario;
    KvaEditDataOra* editDataInventario;
    QTabWidget* pcCartellini;
    KvaGriglia* gridCartellini;
    KvaGriglia* gridSerial;
    TFrameNavBarGriglia* FrameNavBarGriglia1;
    TFrameNavBarGriglia* FrameNavBarGriglia2;
    QLineEdit* editCercaCartellini;
    QLineEdit* editCercaSerial;
    QCheckBox* ckRaggruppaCartellini;
    QCheckBox* ckRaggruppaSerial;
    QAction* actCreaCartellini;
    QAction* actCreaMovimenti;
    QAction* actAnnullaMovimenti;
    QAction* actGestioneCartellini;
    QAction* actNuovoCartellino;
    QAction* actImportaInventario;
    QAction* nbiStampaLotto;
    QMenu* menuStampa;
    TFrameRegistroSpalla* FrameRegistroSpallaPrincipale;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void creaTestata();
    void creaSchede();
    QWidget* creaScheda(KvaGriglia* griglia, QLineEdit* cerca, QCheckBox* raggruppa, TFrameNavBarGriglia* barra);
    void creaComandi();
    void creaRegistro();
    void mostraTestata(const QString& codice);
    void caricaSerial();
    void cercaSerial(const QString& testo);
    void anteprima(const QString& modello, bool conLogo);
    void preparaDatiStampa(const QString& voce);

    RowSet cartellini_;
    RowSet serial_;
    RowSet stampaCartellini_;
    RowSet stampaArticoli_;
    RowSet stampaSerial_;
    RowSet stampaFasi_;
    RowSet stampaMagazzini_;
    RowSet stampaPacking_;
    RowSet stampaRiepilogo_;
    KvaReport report_;
    bool eseguito_ = false;
    QVariant versione_;   // of the header shown (inventario::TipoInventario)
    bool caricamento_ = false;
    int caricamenti_ = 0;
    // The generation in the background reads nothing of the window: code and
    // date are taken before it starts, its error is shown after it ends.
    QString codiceGenerazione_;
    QDateTime dataGenerazione_;
    QString erroreGenerazione_;
    int creatiGenerazione_ = -1;   // tags the last generation made; -1 when it failed
    QDateTime dataCaricata_;       // of the header shown, to the second
};
