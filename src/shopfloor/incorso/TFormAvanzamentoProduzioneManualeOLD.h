/*
 * Declares the correction window for one recorded work phase, which is created empty and becomes
 * usable once ApriPerModificaLavorazione has read a record into it. The widgets and row sets are
 * reachable from outside, so other code can drive the form as a user would. The row sets hold the
 * edited data and the grids only show them, while ticket_, classe_ and versioneLavorazione_
 * describe the record the edits are based on.
 */
#pragma once
#include "core/TFormGestione.h"
#include "db/RowSet.h"
#include "shopfloor/PannelliAvanzamento.h"
#include "shopfloor/avanzamento.h"
#include "shopfloor/incorso/avanzamentoManualeOld.h"
#include <QPointer>
#include <QVariantList>
#include <memory>

// Only pointers, references and shared pointers to these types appear below, so declarations are
// enough. The ticket, the article class and the serial section are held by value and need their
// full headers.
class KvaGriglia;
class ListaLookup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TFrameRegistroSpalla;
struct PayloadRegistro;

// "Avanzamento Produzione Manuale", the older form: a closed work in progress
// recorded per ticket, without kits, picking or preformed parts; its save
// leaves the consumption to the server (avanzamentoManualeOld.h).
class TFormAvanzamentoProduzioneManualeOLD : public TFormGestione {
    Q_OBJECT
public:
    explicit TFormAvanzamentoProduzioneManualeOLD(QWidget* owner = nullptr);
    ~TFormAvanzamentoProduzioneManualeOLD() override;

    // [0] ticket, [1] work id.
    Q_INVOKABLE void ApriPerModificaLavorazione(const QVariantList& Parametri);

    // With chiedi false the list is replaced without confirmation, for callers that have already
    // asked.
    void CalcolaMateriePrime(bool chiedi = true);
    void AggiungiLotto();
    void CreaMovimenti();
    // Writes the form without the confirmation that CreaMovimenti asks for when materials are
    // missing.
    void salvaDati() override;
    // Returns false when a dropped operator's code is already in the list.
    bool RilascioOperatore(const PayloadRegistro& payload);
    bool RilascioSn(const PayloadRegistro& payload);
    void MostraConcomitanti();
    // Opens a listed record in another older window owned by this one.
    TFormAvanzamentoProduzioneManualeOLD* ApriConcomitante(int riga);

    bool Serializzata() const { return classe_.serializzata; }
    bool PezzoUnico() const { return classe_.pezzoUnico; }
    int IdLavorazione() const { return idLavorazione_; }
    avanzamento::Lavorazione DatiLavorazione() const;
    // These accessors hand out the live tables, not copies. A change made directly on them
    // bypasses the grid models and does not mark the form as changed.
    RowSet& Operatori() { return operatori_; }
    RowSet& NonConformita() { return nc_; }
    RowSet& MateriePrime() { return materie_; }
    RowSet& Sospensioni() { return sospensioni_; }
    RowSet& SnLavorati() { return sezioneSn_.sn; }
    // The serial section: its tables, the "Gestione Sn" grids and the registry's commands.
    pannelliAvanzamento::SezioneSn& SezioneSerial() { return sezioneSn_; }

    // The pointers from here to FrameRegistroSN are set during construction. The destructor
    // deletes none of them; it only detaches the grids from their tables.
    QAction* actCalcolaMateriePrime = nullptr;
    QAction* actCreaMovimenti = nullptr;
    QLineEdit* editBolla = nullptr;
    QLineEdit* editCommessa = nullptr;
    QLineEdit* editArticolo = nullptr;
    QLineEdit* editDescrizione = nullptr;
    QLineEdit* editFase = nullptr;
    QLineEdit* editAttivita = nullptr;
    QComboBox* cbRisorsa = nullptr;
    QLineEdit* editDescrizioneRisorsa = nullptr;
    KvaEditDataOra* editDataOraAvvio = nullptr;
    KvaEditDataOra* editDataOraFine = nullptr;
    QPlainTextEdit* memoNote = nullptr;
    KvaGriglia* gridOperatori = nullptr;
    QGroupBox* pnlProduzione = nullptr;
    QLineEdit* editQtaBuoni = nullptr;
    QLabel* labelQuantitaTotale = nullptr;
    KvaGriglia* gridNonConformita = nullptr;
    QGroupBox* pnlMateriePrime = nullptr;
    KvaGriglia* gridMateriePrime = nullptr;
    QGroupBox* pnlGestioneSn = nullptr;
    // The same grid as the one in sezioneSn_, not a second one.
    KvaGriglia* gridSn = nullptr;
    KvaGriglia* gridSospensioni = nullptr;
    QComboBox* cbOperatoreConcomitanti = nullptr;   // "Lavorazioni Concomitanti"
    KvaGriglia* gridConcomitanti = nullptr;
    TFrameRegistroSpalla* FrameRegistroOperatori = nullptr;
    TFrameRegistroSpalla* FrameRegistroSN = nullptr;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    pannelliAvanzamento::Contesto contesto();
    void creaIntestazione(QWidget* area);
    void creaOperatori(QWidget* area);
    void creaProduzione(QWidget* area);
    void creaMateriePrime(QWidget* area);
    void creaGestioneSn(QWidget* area);
    void creaSospensioni();
    void creaConcomitanti();
    void creaRegistri();
    void mostraLavorazione(const avanzamento::Lavorazione& l);
    void mostraMateriePrime(const QList<avanzamento::MateriaPrima>& materie);
    void operatoreScelto(int riga);
    bool matricolaPresente(const QVariant& matricola, int esclusa) const;
    void codiceNcScelto(int riga);
    void articoloScelto(int riga);
    std::shared_ptr<ListaLookup> lottiDellaRiga(int riga);
    void modificato();

    // A guarded pointer, because closeEvent uses the owner and it may be gone by then.
    QPointer<QWidget> owner_;
    avanzamento::Ticket ticket_;
    avanzamentoManualeOld::ClasseArticolo classe_;
    // Stays -1 until a record is opened.
    int idLavorazione_ = -1;
    // The reopened record's row version as read, compared by the save.
    QString versioneLavorazione_;
    // True while a record is being shown; modificato then ignores changes.
    bool caricamento_ = false;
    // Bound to the grids by address, so they must stay in place until the destructor has detached
    // them.
    RowSet operatori_, nc_, materie_, sospensioni_, concomitanti_;
    pannelliAvanzamento::SezioneSn sezioneSn_;
    std::shared_ptr<ListaLookup> listaOperatori_, listaNc_, listaArticoli_, listaSospensioni_, listaMovimento_;
};
