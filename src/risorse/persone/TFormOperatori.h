#pragma once
#include "core/TFormRegistro.h"
#include "core/report/KvaReport.h"
#include "db/RowSet.h"
#include "risorse/accessi/RiceventeCardProgrammata.h"
#include "risorse/persone/Operatori.h"
#include <functional>
#include <memory>

class KvaEditData;
class KvaGriglia;
class LegameCampi;
class ListaLookup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTextEdit;
class TFrameAllegati;
class TFrameNavBarGriglia;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Risorse Umane": the register of people, employees and visitors: the
// personal record, work area and cost centre, the professional profiles held
// (and the activities they enable), the training received, the access
// groups, the chip card with its history and commands, a photo, notes and
// attached documents. Profiles and access groups are dragged in from the two
// registries on the right. Everything is written by one save in one unit of
// work; a new person is numbered from id_operatore_seq.
class TFormOperatori : public TFormRegistro, public RiceventeCardProgrammata {
    Q_OBJECT
public:
    // How a command reaches the terminal command dialog: terminal, command,
    // Param1, Param2, AutoConferma; returns the dialog's result (1 = OK).
    using EsecutoreComando =
        std::function<int(int terminale, int comando, const QString& p1, const QString& p2, bool autoConferma)>;

    explicit TFormOperatori(QWidget* owner = nullptr);
    ~TFormOperatori() override;

    void salvaDati() override;
    void AnnullaModifiche() override;
    void AggiornaDati() override;
    bool actStampaExecute() override;

    // The registry's fixed condition from "Operatori/Visitatori" and "Area".
    void ApplicaFiltro();
    // Drops on the profile and group lists (tests call them).
    bool rilascioProfili(const PayloadRegistro& payload);
    bool rilascioGruppi(const PayloadRegistro& payload);

    // Card commands and the card taken from the programming wait.
    void BloccaCard();
    void SbloccaCard();
    void ProgrammaCard();
    void SetParametriProgrammazione(QString& Param1, QString& Param2);
    void AssegnaCardProgrammata(int idCartaChip) override;
    void impostaEsecutoreComando(EsecutoreComando esecutore) { esecutore_ = std::move(esecutore); }

    // The photo: choose, remove with the question, clear at once.
    void CercaImmagine();
    void RimuoviImmagine();
    void CancellaFoto();
    // "Card Illimitata" clicked.
    void CardIllimitataCliccata();

    DatiOperatore& Dati() { return dati_; }
    RowSet& AttivitaAbilitate() { return attivita_; }
    RowSet& StoricoCard() { return storicoCard_; }

    // Components (objectName in quotes where it differs).
    TFrameRegistroSpalla* frameRegistroOperatori;
    TFrameRegistroSpalla* frameRegistroProfili;
    TFrameRegistroSpalla* frameRegistroGruppi;
    QComboBox* cbOperatoriVisitatori;
    QComboBox* cbArea;
    QTabWidget* schedeDettagli;          // "pcDettagli"
    QLineEdit* editIdOperatore;
    QLineEdit* editMatricola;
    QLineEdit* editCognome;
    QLineEdit* editNome;
    QCheckBox* cbInServizio;
    QComboBox* comboArea;
    QLineEdit* editNomeArea;
    QComboBox* comboGruppoTurno;
    QComboBox* comboCentroDiCosto;
    QLineEdit* editNomeCentroDiCosto;
    QCheckBox* cbVisitatore;
    QGroupBox* gbVisita;
    QLineEdit* editAzienda;
    QTextEdit* editMotivoVisita;
    QLineEdit* editQualificaVisitatore;
    QLineEdit* editIndirizzo;
    QLineEdit* editCap;
    QLineEdit* editCitta;
    QLineEdit* editProvincia;
    QLineEdit* editTelefono;
    QLineEdit* editCellulare;
    QLineEdit* editEmail;
    QComboBox* comboTitoloStudio;
    QComboBox* comboQualifica;
    KvaEditData* editDataAssunzione;
    KvaEditData* editDataNascita;
    QLineEdit* editLuogoNascita;
    QLineEdit* editNazionalita;
    QGroupBox* gbCard;
    QLineEdit* editIdCard;
    QCheckBox* cbCardBloccata;
    QCheckBox* ckCardIllimitata;
    QLabel* lblScadenza;
    KvaEditData* editScadenza;
    QPushButton* btnBloccaCard;
    QPushButton* btnSbloccaCard;
    QAction* actProgrCard;               // "Progr. Card"
    QLabel* imgFoto;                     // "Foto"
    QLabel* lblNoFoto;                   // "(NO Foto)"
    QPushButton* btnCercaImmagine;
    QPushButton* btnRimuoviImmagine;
    QMenu* menuFoto;
    QAction* actAssegnaFoto;             // "Assegna Foto..."
    QAction* actCancellaFoto;            // "Cancella Foto"
    KvaGriglia* gridProfili;
    TFrameNavBarGriglia* navBarProfili;
    QTextEdit* editMansioniProfilo;
    QTextEdit* editMansioniOperatore;
    KvaGriglia* gridAttivita;
    KvaGriglia* gridFormazione;
    TFrameNavBarGriglia* navBarFormazione;
    QTextEdit* editNote;
    KvaGriglia* gridGruppi;
    TFrameNavBarGriglia* navBarGruppi;
    KvaGriglia* gridStoricoCard;
    TFrameAllegati* frameAllegati;
    QMenu* menuStampe;
    QAction* actElencoOperatori;
    QAction* actStampaCartellini;
    QAction* actSchedaPersonale;

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void DopoSalvataggio(const QVariant& chiave, bool eraNuovo) override;
    void leggiTestata(const QString& codice) override;
    void nuovaTestata() override;
    void mostraTestata() override { mostraTutto(); }
    QString codiceSalvato() const override { return dati_.idSalvato(); }
    QString didascaliaRecord() const override { return didascalia(); }
    QString didascaliaNuovo() const override { return QStringLiteral("Risorsa Umana"); }
    void eliminaSalvato(UnitOfWork& uow) override;
    // A refused delete leaves the person as the user edited it.
    void scartaModificheTestata() override {}
    QTabWidget* schedePagine() const override { return schedeDettagli; }
    QWidget* campoNuovo() const override;
    bool fuocoSulNuovo() const override { return true; }
    void recordMostrato(const QString& codice) override;
    const RowSet* testataMostrata() const override { return &dati_.operatore; }

private:
    QWidget* creaAnagrafica();
    QWidget* creaCardFoto(QWidget* parent);
    void creaSchede();
    void creaRegistri();
    void creaStampe();
    void mostraTutto();
    void mostraFoto();
    void mostraCard();
    void mostraProfiloFocalizzato();
    void caricaLetture();
    void comandoCard(int terminale, int comando, const QString& p1, const QString& p2, bool bloccata);
    void assegnaFoto(const QByteArray& jpeg);
    void stampaElenco(const QString& report);
    QString didascalia() const;

    DatiOperatore dati_;
    RowSet attivita_;
    RowSet storicoCard_;
    RowSet datasetElenco_;
    RowSet datasetOperatore_;
    LegameCampi* legami_;
    std::shared_ptr<ListaLookup> aree_;
    std::shared_ptr<ListaLookup> gruppiTurno_;
    std::shared_ptr<ListaLookup> centri_;
    std::shared_ptr<ListaLookup> titoli_;
    std::shared_ptr<ListaLookup> qualifiche_;
    std::shared_ptr<ListaLookup> filtroAree_;
    EsecutoreComando esecutore_;
    KvaReport report_;
    int profiloMostrato_ = -1;
    bool caricamento_ = false;
};
