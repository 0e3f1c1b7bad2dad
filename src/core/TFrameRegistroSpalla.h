#pragma once
#include "core/ConfigSpalle.h"
#include "core/Gestione.h"
#include "core/LetturaDifferita.h"
#include "core/RegistroSpalla.h"
#include "db/RowSet.h"
#include "db/TzMacroQuery.h"
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class KvaGriglia;
class QComboBox;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolButton;
class TFormGestione;
class TFrameRegistroSpalla;

// What a management form needs of its registry, whichever kind it embeds.
class IRegistroSpalla {
public:
    virtual ~IRegistroSpalla() = default;
    virtual void Abilita(bool Value) = 0;
    virtual void ImpostaRigaInserimento(bool Attiva) = 0;
    virtual TFrameRegistroSpalla* GetFrame() = 0;
    virtual RowSet& GetQueryRegistro() = 0;
    virtual KvaGriglia* GetVistaGriglia() = 0;
};

// The side panel of a window: a search box over a grid of records read from
// one macro query. The window sets it up in its constructor (Inizializza,
// fields, table, fixed condition, columns, search entries, ordering) and
// opens it with Apri. In the window's main registry, focusing a row loads
// that record into the form (TFormGestione::ApriPerModifica).
//
// Loading never counts the table: the first page (Caricamento::pagina rows)
// is read and shown at once; when it came back full, the whole result is
// read on the next turn of the event loop, so the window is drawn and usable
// before it; when it begins with the rows shown, the others are added after
// them and the rows in sight, the focus and the selection do not move. In a
// main registry the record the first page focuses goes to the form once the
// whole list is in, and then only when the user has not chosen another row
// meanwhile. While the search box holds a text the list is that search's
// result, read whole in one statement. Every statement is a whole statement
// on the one connection, so nothing else waits on a half-read result.
// Operations that need every row (locating a key, the insert row, refreshing
// a row) finish the loading first.
//
// The search is done by the database: the text is split on "&&" and every
// term is a bound value (registroSpalla::condizioneRicerca). An article
// registry may also search by the value of an attribute
// (AggiungiFiltriAttributi, rules in RegistroAttributi.h).
//
// An installation may replace a registry's columns, or its whole statement,
// columns and search entries, from the database (CaricaConfigurazioneColonne,
// ApplicaConfigurazione, rules in ConfigSpalle.h); what it stores is checked
// against the fields the query returns, and a set-up that does not fit is
// reported and replaced by the window's own.
class TFrameRegistroSpalla : public QFrame, public IRegistroSpalla {
    Q_OBJECT
public:
    explicit TFrameRegistroSpalla(QWidget* parent = nullptr, const QString& nome = {});
    ~TFrameRegistroSpalla() override;

    // ---- set-up, in this order ----
    virtual void Inizializza(bool Principale);
    void ImpostaCampi(SqlLetterale Campi) { ImpostaCampi(FrammentoSql(Campi)); }
    void ImpostaCampi(const FrammentoSql& Campi);
    void ImpostaTabella(SqlLetterale Tabella) { ImpostaTabella(FrammentoSql(Tabella)); }
    void ImpostaTabella(const FrammentoSql& Tabella);
    void ImpostaCondizioneFissa(SqlLetterale Condizione) { ImpostaCondizioneFissa(FrammentoSql(Condizione)); }
    void ImpostaCondizioneFissa(const FrammentoSql& Condizione);
    void AggiungiColonna(const QString& Campo, const QString& Didascalia, bool ChiavePrimaria, bool Visibile,
                         int Larghezza);
    void AggiungiColonna(const TColumnRegistro& colonna);
    void AggiungiFiltro(const QString& Campi, const QString& Didascalia);
    // Any entry, also one over expressions (DefinizioneRegistro::filtro).
    void AggiungiFiltro(const TFiltroRegistro& filtro);
    void AggiungiFiltroLookup(const QString& CampoChiave, const QString& CampiLista, const QString& IntestazioniLista,
                              const QString& TabellaLista, const QString& Didascalia);
    void ImpostaOrdinamento(SqlLetterale Campi) { ImpostaOrdinamento(FrammentoSql(Campi)); }
    void ImpostaOrdinamento(const FrammentoSql& Campi);
    void ImpostaGroupBy(SqlLetterale Campi) { ImpostaGroupBy(FrammentoSql(Campi)); }
    void ImpostaGroupBy(const FrammentoSql& Campi);
    void ImpostaLimite(int N);
    void SelezionaFiltro(const QString& Didascalia);
    // Everything after Inizializza from one definition shared by several
    // windows; what an earlier set-up added (columns, entries) is replaced.
    // The window's own extras go after it.
    void Applica(const DefinizioneRegistro& definizione);
    // Opens queryRegistro (the first time, with the user's column layout).
    void Apri();

    // ---- attribute search (article registries) ----
    // Adds the menu "Attributi" at the end of the search menu, one item per
    // attribute description; call it after the last AggiungiFiltro. Choosing
    // an attribute searches its values until an ordinary entry is chosen.
    void AggiungiFiltriAttributi();
    bool RicercaAttributi() const { return ricercaAttributi_; }
    const QString& CodiceAttributo() const { return codiceAttributo_; }

    // ---- set-ups stored in the database ----
    // The columns of the layout stored for this window and registry
    // (registri_spalla_kanvatra), in place of the window's own: true when
    // they were added. A missing layout is silent; one that does not read
    // or names a field the query does not return is reported, adds nothing
    // and gives false. Call it after fields and table are set.
    bool CaricaConfigurazioneColonne(const QString& NomeForm, const QString& NomeSpalla);
    // The registry lists the result of `sql`, a whole SELECT written by the
    // installation's administrator; the search and the fixed condition
    // apply to its result. The window then sets no fields, table, grouping
    // or ordering.
    void ImpostaSqlConfigurata(const QString& sql);
    bool SqlConfigurata() const { return sorgente_.has_value(); }
    // Everything after Inizializza from the installation's configuration
    // (sys_config_kanvatra_spalle) for this window and registry where it has
    // one, part by part: the statement, the columns (else the stored layout,
    // else the window's), the search entries; the window's own definition
    // for every part it does not configure or that does not fit, the latter
    // after a message.
    void ApplicaConfigurazione(const QString& NomeForm, const DefinizioneRegistro& predefinita);
    // The fields the registry's statement returns, read without rows.
    RowSet Struttura();

    // ---- run time ----
    void RefreshFiltro();
    // Reads the list again at the next turn of the event loop: a window that
    // narrows a secondary registry while it loads a record shows the record
    // first, and records browsed in quick succession read the registry once.
    // CompletaCaricamento reads a pending one at once, as RicaricaInAttesa does.
    void RefreshFiltroDifferito();
    void RicaricaInAttesa();
    virtual void EseguiFiltro(int indice);
    // Reads the list again and focuses the record whose Campo is Valore,
    // loading it into the form (the first row when it is gone). A record the
    // search or the fixed condition leaves out (one just saved) is shown all
    // the same, after the others.
    void RicaricaEPosiziona(const QString& Campo, const QVariant& Valore);
    void CaricaDatiSuForm();
    void Abilita(bool Value) override;
    void ImpostaRigaInserimento(bool Attiva) override;
    // Copies into the focused row the fields of `query` (row `riga`) that the
    // registry has, without writing anything.
    void AggiornaRigaDaQuery(const RowSet& query, int riga = 0);
    // After an existing record was saved: reads again through the registry's
    // own statement only the row whose Campo equals Valore and puts it in
    // place of the one shown; the focus stays and the form is not loaded
    // again. A record that no longer belongs to the list (deleted, or out of
    // the fixed condition) leaves it. False when the row is not shown.
    bool AggiornaRiga(const QString& Campo, const QVariant& Valore);
    void ImpostaSelezioneMultipla(bool Value);
    TFrameRegistroSpalla* GetFrame() override { return this; }
    RowSet& GetQueryRegistro() override { return queryRegistro_; }
    KvaGriglia* GetVistaGriglia() override { return gridRegistro; }

    // Locates Valore in Campo (exact, case-sensitive) and focuses that row
    // without loading it; false when not found.
    bool Posiziona(const QString& Campo, const QVariant& Valore);
    // The user moves the focus to a row: in a main registry whose form has
    // unsaved changes, the save question first (Annulla keeps the focus where
    // it is and returns false); then the row is loaded into the form.
    bool FocalizzaRiga(int riga);
    int RigaCorrente() const;

    // Handlers also called by other windows.
    void TimerFiltroTimer();
    void gridRegistroDBTableView1FocusedRecordChanged(int riga);
    void queryRegistroAfterOpen();

    // ---- loading ----
    // How long the rest of the list waits, each time, for an open unit of
    // work on the connection to end.
    static constexpr int AttesaTransazioneMs = LetturaDifferita::AttesaTransazioneMs;
    registroSpalla::Caricamento& ParametriCaricamento() { return caricamento_; }
    bool CaricamentoInCorso() const { return caricamentoInCorso_; }
    // Reads the rest of the rows now (nothing when all are there).
    void CompletaCaricamento();

    // ---- state ----
    bool Principale() const { return principale_; }
    const QList<TColumnRegistro>& Colonne() const { return colonne_; }
    const QList<TFiltroRegistro>& Filtri() const { return filtri_; }
    int FiltroCorrente() const { return filtroCorrente_; }
    const QStringList& ElementiFiltro() const { return mtElementiFiltro_; }
    TzMacroQuery& MacroQuery() { return query_; }
    RowSet& queryListEsterna() { return queryListEsterna_; }
    QString TestoFiltro() const;
    // The name the grid's column layout is kept under (window and registry).
    QString NomeLayout() const;
    // The form whose main registry this is (the first TFormGestione among the
    // parents); nullptr for a registry of another window.
    TFormGestione* FormProprietario() const;

    // Components.
    QFrame* pannelloRicerca;
    QToolButton* btnFiltro;
    QMenu* menuFiltri;
    QLabel* labelFiltro;
    QComboBox* edFiltro;
    QLabel* imgFiltroInCorso;
    KvaGriglia* gridRegistro;
    QStatusBar* sbRegistro;
    QTimer* TimerFiltro;

signals:
    // The whole result is in (also when the first page was all of it).
    void caricamentoCompletato();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

    // The search condition, then the list read again from its first page.
    void applicaCondizione(const FrammentoSql& condizione);
    void riapri();
    // A click on the search entry `indice` of the menu.
    virtual void menuFiltroScelto(int indice);
    // The search entry `indice` was added to the menu.
    virtual void filtroAggiunto(int /*indice*/) {}
    // Runs an action of the user: an error goes to the application's handler.
    void eseguiProtetto(const std::function<void()>& f);

private:
    void mostra(RowSet righe, bool conservaFocus, bool formDopo = false);
    void sceltaFiltro(int indice, bool daMenu);
    void invioFiltro();
    void pannelloStato(int indice, const QString& testo);
    int primaRigaMostrata() const;
    void anticipaPrimaRiga(const RowSet& righe);
    void impostaFocusStaccato(int riga);
    void mostraFuoriElenco(const QString& Campo, const QVariant& Valore);
    void salvaLayout();
    void impostaSqlRegistro(const DefinizioneRegistro& d);
    void sceltaAttributo(const QString& descrizione);
    FrammentoSql condizioneAttributo();
    void colonneConfigurate(const QString& nomeForm, const TConfigSpalla& config, const DefinizioneRegistro& d);
    void filtriConfigurati(const TConfigSpalla& config, const DefinizioneRegistro& d);
    RowSet apriQuery(const TzMacroQuery& q);
    RowSet leggi(const TzMacroQuery::Espansione& e);
    // The statement with no page limit, and its read timed for the next load.
    TzMacroQuery::Espansione espansioneIntera();
    RowSet leggiIntera(const TzMacroQuery::Espansione& e);
    Connection& connessione() const;

    Connection* db_ = nullptr;
    TzMacroQuery query_;
    RowSet queryRegistro_;
    RowSet queryListEsterna_;
    QList<TColumnRegistro> colonne_;
    QList<TFiltroRegistro> filtri_;
    QStringList mtElementiFiltro_;
    registroSpalla::Caricamento caricamento_;
    LetturaDifferita* letturaResto_;
    QTimer* ricaricaDifferita_;
    QList<QLabel*> pannelli_;
    QVariantList chiaveCorrente_;   // the key of the row the form was last given
    bool principale_ = false;
    int filtroCorrente_ = 0;
    bool caricamentoInCorso_ = false;
    bool focusStaccato_ = false;
    bool formInAttesa_ = false;   // the focused row goes to the form when the list is whole
    bool domandaInAttesa_ = false;
    bool rigaInserimento_ = false;
    bool aperta_ = false;
    bool layoutLetto_ = false;
    QString nomeLayout_;
    bool ricercaAttributi_ = false;
    QString codiceAttributo_;
    std::optional<QString> sorgente_;   // the configured statement
};
