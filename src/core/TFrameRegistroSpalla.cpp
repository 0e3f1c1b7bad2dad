/*
 * Shows database records in a searchable grid and, when it is the main list of a form, tells that
 * form which record to open. Set-up calls fill the macros of query_ and register columns and
 * filters, and Apri then starts the first read. List reads begin in riapri, which reads everything
 * at once or shows a first page and leaves the rest to CompletaCaricamento. A change of focused
 * row reaches the form through gridRegistroDBTableView1FocusedRecordChanged and CaricaDatiSuForm.
 * While focusStaccato_ is set, that handler ignores focus changes, so code can move or replace
 * rows without loading a record.
 */
#include "core/TFrameRegistroSpalla.h"
#include "core/LetturaDifferita.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroAttributi.h"
#include "core/Stili.h"
#include "core/TFormGestione.h"
#include "core/TMDPrincipale.h"
#include "db/Errors.h"
#include "core/grid/KvaGriglia.h"
#include "core/querybuilder/Interrogazioni.h"
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace registroSpalla;

namespace {
// A stored set-up that does not fit is told plainly; the window goes on
// with its own.
void avvisaConfigurazioneNonValida(const EConfigurazioneNonValida& e) {
    KvaMessageDialog::MessaggioDlg(e.messaggio(), KvaMessageDialog::TipoInformazione, KvaMessageDialog::Ok);
}
}  // namespace

TFrameRegistroSpalla::TFrameRegistroSpalla(QWidget* parent, const QString& nome) : QFrame(parent) {
    setObjectName(nome);
    preparaQuery(query_);
    // Without MDPrincipale the frame is still built, with db_ as it was; connessione() raises if a
    // read later finds no connection.
    if (MDPrincipale) db_ = &MDPrincipale->DB2;
    query_.setConnessione(db_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pannelloRicerca = new QFrame(this);
    pannelloRicerca->setObjectName("Panel1");
    pannelloRicerca->setFixedHeight(57);
    pannelloRicerca->setAutoFillBackground(true);
    QPalette pp = pannelloRicerca->palette();
    pp.setColor(QPalette::Window, QColor(0xD6, 0xE4, 0xF3));   // light blue
    pannelloRicerca->setPalette(pp);
    layout->addWidget(pannelloRicerca);

    btnFiltro = new QToolButton(pannelloRicerca);
    btnFiltro->setObjectName("btnFiltro");
    btnFiltro->setPopupMode(QToolButton::InstantPopup);
    btnFiltro->setArrowType(Qt::DownArrow);
    btnFiltro->setGeometry(4, 24, 22, 22);
    menuFiltri = new QMenu(this);
    menuFiltri->setObjectName("PopupMenu1");
    btnFiltro->setMenu(menuFiltri);

    labelFiltro = new QLabel("Codice o Descrizione", pannelloRicerca);
    labelFiltro->setObjectName("labelFiltro");
    labelFiltro->setGeometry(30, 4, 300, 16);

    edFiltro = new QComboBox(pannelloRicerca);
    edFiltro->setObjectName("edFiltro");
    edFiltro->setEditable(true);
    edFiltro->setInsertPolicy(QComboBox::NoInsert);
    edFiltro->setGeometry(30, 24, 200, 22);
    // Both objects are watched because a key release can reach the combo box as well as its line
    // edit; eventFilter tells them apart.
    edFiltro->installEventFilter(this);
    edFiltro->lineEdit()->installEventFilter(this);

    imgFiltroInCorso = new QLabel(pannelloRicerca);
    imgFiltroInCorso->setObjectName("imgFiltroInCorso");
    imgFiltroInCorso->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
    imgFiltroInCorso->hide();

    gridRegistro = new KvaGriglia(this, "gridRegistro");
    gridRegistro->modello()->impostaSolaLettura(true);
    // The grid works on queryRegistro_ through this pointer, so rows handed to its model are the
    // ones the frame then searches for keys and values.
    gridRegistro->impostaRowSet(&queryRegistro_);
    gridRegistro->impostaLarghezzaAutomatica(true);
    layout->addWidget(gridRegistro, 1);

    sbRegistro = new QStatusBar(this);
    sbRegistro->setObjectName("sbRegistro");
    sbRegistro->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(sbRegistro);
        l->setObjectName(QStringLiteral("sbRegistroPanel%1").arg(i));
        pannelli_ << l;
        // A new count or the loading mark does not lay the window out again:
        // the count has room for seven digits whatever it holds.
        if (i > 0) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (i == 1) l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 4);
        sbRegistro->addWidget(l, i == 2 ? 1 : 0);
    }
    pannelli_[0]->setText("Record Estratti:");
    pannelli_[0]->setMinimumWidth(100);
    layout->addWidget(sbRegistro);

    TimerFiltro = new QTimer(this);
    TimerFiltro->setObjectName("TimerFiltro");
    // Each edit restarts this single-shot timer, so a search runs half a second after the last
    // keystroke and not once per letter.
    TimerFiltro->setInterval(500);
    TimerFiltro->setSingleShot(true);
    connect(TimerFiltro, &QTimer::timeout, this, [this] { eseguiProtetto([this] { TimerFiltroTimer(); }); });

    ricaricaDifferita_ = new QTimer(this);
    ricaricaDifferita_->setSingleShot(true);
    // With a zero interval the reload runs when control is back in the event loop, so several
    // requests made in one go end in a single read.
    ricaricaDifferita_->setInterval(0);
    connect(ricaricaDifferita_, &QTimer::timeout, this, [this] { eseguiProtetto([this] { RefreshFiltro(); }); });

    // db_ is looked up through the frame at each call, not copied here, so the reader uses the
    // connection the frame has at that moment.
    letturaResto_ = new LetturaDifferita([this] { return db_; },
                                         [this] { eseguiProtetto([this] { CompletaCaricamento(); }); }, this);

    // textEdited and activated come from the user only; setEditText called by the code does not
    // emit them, so rewriting the box starts no search.
    connect(edFiltro->lineEdit(), &QLineEdit::textEdited, this, [this] { TimerFiltro->start(); });
    connect(edFiltro, qOverload<int>(&QComboBox::activated), this, [this](int) { TimerFiltro->start(); });
    connect(gridRegistro, &KvaGriglia::rigaCorrenteCambiata, this,
            [this](int riga) { gridRegistroDBTableView1FocusedRecordChanged(riga); });
}

TFrameRegistroSpalla::~TFrameRegistroSpalla() {
    // Closing the window moves the focus and the grid's row once more, when
    // the frame is already being destroyed.
    disconnect(edFiltro, nullptr, this, nullptr);
    disconnect(edFiltro->lineEdit(), nullptr, this, nullptr);
    disconnect(gridRegistro, nullptr, this, nullptr);
    // A destructor cannot raise: a failure goes to the application's handler.
    try {
        salvaLayout();
    } catch (...) {
        if (MDPrincipale) MDPrincipale->ApplicationException(std::current_exception());
        else qCritical("TFrameRegistroSpalla: layout delle colonne non salvato");
    }
}

// ---- set-up -----------------------------------------------------------------------

void TFrameRegistroSpalla::Inizializza(bool Principale) {
    // Menu actions carry positions in filtri_, so the menu and the list are emptied together. This
    // also drops the attribute submenu, so AggiungiFiltriAttributi has to be called after this
    // method.
    menuFiltri->clear();
    colonne_.clear();
    filtri_.clear();
    filtroCorrente_ = 0;
    ricercaAttributi_ = false;
    codiceAttributo_.clear();
    principale_ = Principale;
    gridRegistro->modello()->impostaColonne({});
    query_.MacroByName("LIMIT").setValore(" ");
    caricamento_.limiteFinestra.reset();
    sbRegistro->setStyleSheet(Stili::flat() ? "QStatusBar { border: 0px; }" : QString());
    // There is no real resize here: the null event only has the search box and its icon placed
    // again.
    resizeEvent(nullptr);
}

void TFrameRegistroSpalla::ImpostaCampi(const FrammentoSql& Campi) { query_.MacroByName("campi").setValore(Campi); }

void TFrameRegistroSpalla::ImpostaTabella(const FrammentoSql& Tabella) {
    query_.MacroByName("tabella").setValore(Tabella);
}

void TFrameRegistroSpalla::ImpostaCondizioneFissa(const FrammentoSql& Condizione) {
    query_.MacroByName("condizione_fissa").setValore(Condizione);
}

void TFrameRegistroSpalla::AggiungiColonna(const QString& Campo, const QString& Didascalia, bool ChiavePrimaria,
                                           bool Visibile, int Larghezza) {
    AggiungiColonna(TColumnRegistro{Campo, Didascalia, ChiavePrimaria, Visibile, Larghezza});
}

void TFrameRegistroSpalla::AggiungiColonna(const TColumnRegistro& colonna) {
    ColonnaGriglia c =
        colonnaGriglia(colonna.Campo.trimmed(), colonna.Didascalia, colonna.Larghezza, {.visibile = colonna.Visibile});
    if (colonna.ChiavePrimaria)
        c.stile = principale_ ? QStringLiteral("cxStyleChiavePrimariaRegistroPrincipale")
                              : QStringLiteral("cxStyleChiavePrimariaRegistroSecondario");
    gridRegistro->modello()->aggiungiColonna(c);
    TColumnRegistro registrata = colonna;
    // The name is kept as the grid column holds it, trimmed, so key look-ups through colonne_ and
    // the grid use the same field name.
    registrata.Campo = c.campo;
    colonne_.append(registrata);
    // The key list is rebuilt from all columns at each addition: if the first and third of three
    // columns are keys, the third call passes both fields.
    QStringList chiavi;
    for (const TColumnRegistro& col : colonne_)
        if (col.ChiavePrimaria) chiavi << col.Campo;
    gridRegistro->impostaTrascinamento(objectName(), chiavi);
}

void TFrameRegistroSpalla::AggiungiFiltro(const QString& Campi, const QString& Didascalia) {
    AggiungiFiltro(DefinizioneRegistro::filtro(Didascalia, Campi));
}

void TFrameRegistroSpalla::AggiungiFiltroLookup(const QString& CampoChiave, const QString& CampiLista,
                                                const QString& /*IntestazioniLista*/, const QString& TabellaLista,
                                                const QString& Didascalia) {
    AggiungiFiltro(DefinizioneRegistro::filtroLookup(Didascalia, CampoChiave, CampiLista, TabellaLista));
}

void TFrameRegistroSpalla::AggiungiFiltro(const TFiltroRegistro& filtro) {
    // The action remembers this position. It stays valid because filters are only appended until
    // Inizializza clears menu and list together.
    const int indice = int(filtri_.size());
    filtri_.append(filtro);
    QAction* a = menuFiltri->addAction(filtro.Didascalia);
    connect(a, &QAction::triggered, this, [this, indice] { eseguiProtetto([&] { menuFiltroScelto(indice); }); });
    filtroAggiunto(indice);
}

void TFrameRegistroSpalla::menuFiltroScelto(int indice) { sceltaFiltro(indice, true); }

void TFrameRegistroSpalla::Applica(const DefinizioneRegistro& d) {
    // The reset comes first because it clears the limit, which impostaSqlRegistro may then set
    // again; the role of main or secondary list is kept.
    Inizializza(principale_);
    impostaSqlRegistro(d);
    for (const TColumnRegistro& c : d.colonne) AggiungiColonna(c);
    for (const TFiltroRegistro& f : d.filtri) AggiungiFiltro(f);
    // The caption is looked up among the filters just added, so this has to be the last step.
    if (!d.filtroIniziale.isEmpty()) SelezionaFiltro(d.filtroIniziale);
}

void TFrameRegistroSpalla::impostaSqlRegistro(const DefinizioneRegistro& d) {
    // A configured statement was loaded before: query_ goes back to the built-in skeleton before
    // its macros are filled, and leggi returns to the ordinary read.
    if (sorgente_) {
        sorgente_.reset();
        preparaQuery(query_);
    }
    ImpostaCampi(d.campi);
    ImpostaTabella(d.tabella);
    // A condition that is true for every row stands in when the definition has none, so the macro
    // still expands to a valid expression.
    ImpostaCondizioneFissa(d.condizioneFissa.isEmpty() ? FrammentoSql("0=0") : d.condizioneFissa);
    // An ordering of "codice" becomes "ORDER BY codice", while an empty one leaves out the
    // keywords too. Grouping below works the same way.
    query_.MacroByName("ORDER_BY").setValore(d.ordinamento.isEmpty() ? FrammentoSql()
                                                                     : FrammentoSql("ORDER BY ") + d.ordinamento);
    query_.MacroByName("GROUP_BY").setValore(d.raggruppamento.isEmpty()
                                                 ? FrammentoSql()
                                                 : FrammentoSql("GROUP BY ") + d.raggruppamento);
    if (d.limite) ImpostaLimite(*d.limite);
}

// ---- set-ups stored in the database ---------------------------------------------------

void TFrameRegistroSpalla::ImpostaSqlConfigurata(const QString& sql) {
    // A set sorgente_ does two things from here on: it is passed to each expansion of the
    // statement, and it makes leggi take the read-only path.
    sorgente_ = configSpalle::sorgente(sql);
    preparaQueryConfigurata(query_);
    query_.MacroByName("GROUP_BY").setValore(FrammentoSql());
    query_.MacroByName("ORDER_BY").setValore(FrammentoSql());
}

RowSet TFrameRegistroSpalla::apriQuery(const TzMacroQuery& q) { return leggi(espansione(q, sorgente_)); }

RowSet TFrameRegistroSpalla::leggi(const TzMacroQuery::Espansione& e) {
    // A statement configured in the database is written by one user and run
    // by every other: it runs as any stored query does.
    if (sorgente_) return interrogazioni::leggiSolaLettura(connessione(), e.sql, e.parametri);
    return connessione().query(SqlDinamico(e.sql), e.parametri);
}

TzMacroQuery::Espansione TFrameRegistroSpalla::espansioneIntera() {
    // The full-list limit stays in query_ after this call, so whoever wants a first page has to
    // write the macro again, as riapri does.
    query_.MacroByName("LIMIT").setValore(caricamento_.limiteCompleto());
    return espansione(query_, sorgente_);
}

RowSet TFrameRegistroSpalla::leggiIntera(const TzMacroQuery::Espansione& e) {
    QElapsedTimer tempo;
    tempo.start();
    RowSet righe = leggi(e);
    // The time is stored under the statement text, the same text with which riapri asks whether to
    // read in one step. A read that throws records nothing.
    caricamento_.letturaIntera(e.sql, tempo.elapsed());
    return righe;
}

RowSet TFrameRegistroSpalla::Struttura() {
    // The macro is changed in a copy, so query_ keeps its limit. With LIMIT 0 the result has the
    // columns but no rows, which is enough to check stored columns and filters against the
    // statement.
    TzMacroQuery q = query_;
    q.MacroByName("LIMIT").setValore("LIMIT 0");
    return apriQuery(q);
}

bool TFrameRegistroSpalla::CaricaConfigurazioneColonne(const QString& NomeForm, const QString& NomeSpalla) {
    // Returns false both when nothing is stored and when what is stored does not fit, so the
    // caller can fall back. The check runs the statement, so its macros must be set before.
    const std::optional<QString> layout = configSpalle::layoutMemorizzato(connessione(), NomeForm, NomeSpalla);
    if (!layout) return false;
    TListColonne colonne;
    try {
        colonne = configSpalle::leggiLayoutColonne(*layout);
        configSpalle::verificaColonne(colonne, Struttura());
    } catch (const EConfigurazioneNonValida& e) {
        avvisaConfigurazioneNonValida(e);
        return false;
    }
    // Columns are added only after the whole set has passed the check, so a rejected layout leaves
    // none of them behind.
    for (const TColonna& c : colonne) AggiungiColonna(c);
    return true;
}

void TFrameRegistroSpalla::ApplicaConfigurazione(const QString& NomeForm, const DefinizioneRegistro& d) {
    // If the stored set-up cannot be read, this stays as constructed and the method carries on
    // with it, falling back to the definition wherever it is empty.
    TConfigSpalla config;
    try {
        config = LeggiConfigSpalla(connessione(), NomeForm, objectName());
    } catch (const EConfigurazioneNonValida& e) {
        avvisaConfigurazioneNonValida(e);
    }
    Inizializza(principale_);
    if (config.SQL.trimmed().isEmpty()) {
        impostaSqlRegistro(d);
    } else {
        // The window's fixed condition is written for its own statement.
        ImpostaSqlConfigurata(config.SQL);
        ImpostaCondizioneFissa("0=0");
    }
    // Columns and filters come after the statement because Struttura runs it to learn which fields
    // exist.
    colonneConfigurate(NomeForm, config, d);
    filtriConfigurati(config, d);
    if (!d.filtroIniziale.isEmpty()) SelezionaFiltro(d.filtroIniziale);
}

void TFrameRegistroSpalla::colonneConfigurate(const QString& nomeForm, const TConfigSpalla& config,
                                              const DefinizioneRegistro& d) {
    // Columns are taken from the first source that works: the configured set, then the layout
    // stored for this window and frame, then the definition. A set that fails the check adds
    // nothing before the next one is tried.
    if (!config.Colonne.isEmpty()) {
        try {
            configSpalle::verificaColonne(config.Colonne, Struttura());
            for (const TColonna& c : config.Colonne) AggiungiColonna(c);
            return;
        } catch (const EConfigurazioneNonValida& e) {
            avvisaConfigurazioneNonValida(e);
        }
    }
    if (CaricaConfigurazioneColonne(nomeForm, objectName())) return;
    for (const TColumnRegistro& c : d.colonne) AggiungiColonna(c);
}

void TFrameRegistroSpalla::filtriConfigurati(const TConfigSpalla& config, const DefinizioneRegistro& d) {
    // The configured filters replace the definition's as a whole: one that does not fit rejects
    // them all, and the user is told before the definition's are used.
    if (!config.Filtri.isEmpty()) {
        try {
            configSpalle::verificaFiltri(config.Filtri, Struttura());
            for (const TFiltroSpalla& f : config.Filtri) AggiungiFiltro(f.Campo, f.Didascalia);
            return;
        } catch (const EConfigurazioneNonValida& e) {
            avvisaConfigurazioneNonValida(e);
        }
    }
    for (const TFiltroRegistro& f : d.filtri) AggiungiFiltro(f);
}

void TFrameRegistroSpalla::ImpostaOrdinamento(const FrammentoSql& Campi) {
    query_.MacroByName("ORDER_BY").setValore(FrammentoSql("ORDER BY ") + Campi);
}

void TFrameRegistroSpalla::ImpostaGroupBy(const FrammentoSql& Campi) {
    query_.MacroByName("GROUP_BY").setValore(FrammentoSql("GROUP BY ") + Campi);
}

void TFrameRegistroSpalla::ImpostaLimite(int N) { caricamento_.limiteFinestra = N; }

void TFrameRegistroSpalla::SelezionaFiltro(const QString& Didascalia) {
    // The first filter with this caption wins; an unknown caption leaves the current choice as it
    // is. The keyboard focus stays where it is, unlike a choice from the menu.
    for (int i = 0; i < filtri_.size(); ++i) {
        if (filtri_[i].Didascalia == Didascalia) {
            sceltaFiltro(i, false);
            return;
        }
    }
}

void TFrameRegistroSpalla::sceltaFiltro(int indice, bool daMenu) {
    if (daMenu) edFiltro->setFocus();
    ricercaAttributi_ = false;
    filtroCorrente_ = indice;
    const TFiltroRegistro& f = filtri_[indice];
    // The text has to be taken before clear() empties the box, so that changing filter does not
    // lose what was typed.
    const QString testo = TestoFiltro();
    edFiltro->clear();
    if (f.Lookup) {
        // The drop-down lists the look-up table; its first field is the key.
        FrammentoSql campi;
        for (const QString& c : campiDi(f.CampiLista)) {
            if (!campi.isEmpty()) campi += ",";
            campi += FrammentoSql::identificatore(c);
        }
        TzMacroQuery q(db_);
        q.setSQL({"SELECT %campi", "FROM %tabella"});
        // A look-up that names no list fields shows every column of its table.
        q.MacroByName("campi").setValore(campi.isEmpty() ? FrammentoSql("*") : campi);
        q.MacroByName("tabella").setValore(FrammentoSql::identificatore(f.TabellaLista));
        queryListEsterna_ = q.Open();
        // When the key field is not among the columns read, this is negative and the first column
        // serves as key. A row with 12 and "Viti" is listed as "12; Viti" and carries 12 as its
        // data, which TestoFiltro later searches for.
        const int chiave = queryListEsterna_.indexOf(f.Campi.trimmed());
        for (int r = 0; r < queryListEsterna_.rowCount(); ++r) {
            QStringList parti;
            for (int c = 0; c < queryListEsterna_.columnCount(); ++c)
                parti << Campo(queryListEsterna_.value(r, c)).asString();
            edFiltro->addItem(parti.join("; "),
                              chiave >= 0 ? queryListEsterna_.value(r, chiave) : queryListEsterna_.value(r, 0));
        }
    } else {
        // A plain filter offers the texts that invioFiltro collected from earlier searches.
        edFiltro->addItems(mtElementiFiltro_);
    }
    edFiltro->setEditText(testo);
    labelFiltro->setText(f.Didascalia);
}

void TFrameRegistroSpalla::Apri() {
    // The layout is restored on the first opening only, so later calls keep what the user changed.
    // Its name is stored so that salvaLayout writes under the name it was read from, whatever
    // window() returns by then.
    if (!layoutLetto_) {
        layoutLetto_ = true;
        nomeLayout_ = NomeLayout();
        gridRegistro->ripristinaLayout(nomeLayout_);
    }
    // This must be set before riapri: the focus on the first row leads to CaricaDatiSuForm, which
    // does nothing while aperta_ is false.
    aperta_ = true;
    riapri();
}

QString TFrameRegistroSpalla::NomeLayout() const {
    const QWidget* w = window();
    // A frame "spalla" in a window "Articoli" gives "Articoli.spalla"; a frame that is its own
    // window gives ".spalla".
    return (w && w != this ? w->objectName() : QString()) + QLatin1Char('.') + objectName();
}

void TFrameRegistroSpalla::salvaLayout() {
    // With the layout never read, or the columns just cleared, there is nothing of the user's to
    // keep, and saving would write over the stored layout.
    if (!layoutLetto_ || colonne_.isEmpty()) return;
    gridRegistro->salvaLayout(nomeLayout_);
}

// ---- loading ------------------------------------------------------------------------

void TFrameRegistroSpalla::riapri() {
    // This read replaces both a deferred reload and the rest of an earlier list; left running,
    // they would read again for a state already gone.
    ricaricaDifferita_->stop();
    letturaResto_->ferma();
    caricamentoInCorso_ = false;
    // A search typed in the box is read whole: planned for a first page, a
    // narrow search walks the key order through most of the table, and the
    // whole read after it would run the search a second time.
    const bool ricerca = !edFiltro->currentText().isEmpty();
    // The full statement is expanded even if only a page is read, because caricamento_ decides by
    // its text. This also sets the limit in query_, which the page branch below writes over.
    const TzMacroQuery::Espansione intera = espansioneIntera();
    const bool inUnPasso = ricerca || caricamento_.inUnPasso(intera.sql);
    RowSet prima;
    if (inUnPasso) {
        prima = leggiIntera(intera);
    } else {
        query_.MacroByName("LIMIT").setValore(caricamento_.limitePrimaPagina());
        prima = apriQuery(query_);
    }
    // Only a first page can have more to come, and the number of rows it returned tells whether it
    // does.
    const bool resto = !inUnPasso && caricamento_.restaDaLeggere(prima.rowCount());
    rigaInserimento_ = false;
    // With the rest of the list to come, the focused record goes to the form
    // once, after it: reading and drawing the record in front of the whole
    // read would delay the list by all of its work, and the record stays the
    // one the first page focused.
    formInAttesa_ = false;
    // This has to come before mostra, which takes the rows over and leaves prima without them.
    if (!resto) anticipaPrimaRiga(prima);
    // The form waits only if more rows are coming, this is the main list and the caller has not
    // already detached the focus; a caller that has done so loads the form itself.
    mostra(std::move(prima), false, resto && principale_ && !focusStaccato_);
    // Set only once the page is shown: until then a call to CompletaCaricamento from within the
    // grid's events does not start the whole read.
    caricamentoInCorso_ = resto;
    pannelloStato(2, resto ? QStringLiteral("...") : QString());
    queryRegistroAfterOpen();
    if (resto) {
        // The signal is not sent on this path; CompletaCaricamento sends it once the whole list is
        // shown.
        letturaResto_->avvia(gridRegistro->vista()->viewport());
    } else {
        emit caricamentoCompletato();
    }
}

Connection& TFrameRegistroSpalla::connessione() const {
    if (!db_) throw EKvaError(QStringLiteral("Connessione al database non disponibile"));
    return *db_;
}

void TFrameRegistroSpalla::CompletaCaricamento() {
    // A deferred reload goes first because it may itself show only a first page; the rest is then
    // read just below, and callers that need every row find the list complete.
    RicaricaInAttesa();
    if (!caricamentoInCorso_) return;
    // The reader is stopped and the flag cleared before the read, so a second call during it
    // returns at once and does not read the list again.
    letturaResto_->ferma();
    caricamentoInCorso_ = false;
    RowSet tutte;
    try {
        tutte = leggiIntera(espansioneIntera());
    } catch (...) {
        // After a failure the first page stays on screen, but the loading mark and the pending
        // form load are dropped before the caller gets the exception.
        formInAttesa_ = false;
        pannelloStato(2, QString());
        throw;
    }
    mostra(std::move(tutte), true);
    pannelloStato(2, QString());
    queryRegistroAfterOpen();
    if (formInAttesa_) {
        // What the focus on the first row would have done when it was shown.
        formInAttesa_ = false;
        gridRegistroDBTableView1FocusedRecordChanged(RigaCorrente());
        // The key is recorded here too, since the handler can return before CaricaDatiSuForm, for
        // instance when the frame has no owning form.
        chiaveCorrente_ = chiaveRiga(queryRegistro_, RigaCorrente(), colonne_);
    }
    emit caricamentoCompletato();
}

void TFrameRegistroSpalla::mostra(RowSet righe, bool conservaFocus, bool formDopo) {
    if (!conservaFocus) {
        // New rows start from the first, which is the record the form gets
        // (after the rest of the list, with `formDopo`).
        const bool staccato = focusStaccato_;
        // Replacing the rows moves the focus, which would load the form at once. The flag holds
        // that back when the form is to wait, and a flag already set by a caller stays set.
        focusStaccato_ = staccato || formDopo;
        gridRegistro->modello()->sostituisci(std::move(righe));
        focusStaccato_ = staccato;
        // With an empty list no load is left pending. Otherwise chiaveCorrente_ keeps its old
        // value until CompletaCaricamento hands the record to the form.
        if (formDopo && !queryRegistro_.isEmpty()) {
            formInAttesa_ = true;
            return;
        }
        // Recorded here as well because for a secondary list the focus handler returns before
        // anything stores the key.
        chiaveCorrente_ = chiaveRiga(queryRegistro_, RigaCorrente(), colonne_);
        return;
    }
    // The rest of the rows arrived: the same record stays focused and in sight,
    // and the form is not loaded again. Rows that begin with those shown are
    // added after them, and nothing of the rows in sight moves.
    if (gridRegistro->modello()->estendi(std::move(righe))) return;
    // Here the new rows do not simply continue the old ones. The key is read before the exchange,
    // as row numbers mean nothing afterwards, and the focus is detached so that the search for the
    // same record loads nothing.
    const QVariantList chiave = chiaveRiga(queryRegistro_, RigaCorrente(), colonne_);
    QScrollBar* barra = gridRegistro->vista()->verticalScrollBar();
    const int scorrimento = barra->value();
    const bool staccato = focusStaccato_;
    focusStaccato_ = true;
    gridRegistro->modello()->sostituisci(std::move(righe));
    int riga = trovaChiave(queryRegistro_, chiave, colonne_);
    const bool trovata = riga >= 0;
    // The record is no longer in the list, so the focus goes to the first row as displayed, which
    // under a sort need not be row 0.
    if (!trovata) riga = primaRigaMostrata();
    gridRegistro->impostaRigaCorrente(riga);
    // The scroll position is restored after the focus, so any scrolling caused by moving the focus
    // does not last.
    barra->setValue(scorrimento);
    focusStaccato_ = staccato;
    // The focus is now on another record, so the form follows it, unless the user has unsaved
    // changes. An empty key means no record was focused before, and nothing is loaded.
    if (!trovata && !chiave.isEmpty()) {
        if (TFormGestione* f = FormProprietario(); f && !f->DatiModificati()) CaricaDatiSuForm();
    }
}

// The first row is the record the form gets: its reads go ahead while the
// list is put in the grid and laid out.
void TFrameRegistroSpalla::anticipaPrimaRiga(const RowSet& righe) {
    // Row 0 is the first one shown only while the grid keeps the order read; under another sort
    // the form would fetch ahead a record it does not open.
    if (!principale_ || focusStaccato_ || righe.isEmpty() || !gridRegistro->righeNellOrdineLetto()) return;
    if (TFormGestione* f = FormProprietario()) f->AnticipaLettura(parametriChiave(righe, 0, colonne_));
}

int TFrameRegistroSpalla::primaRigaMostrata() const {
    QTreeView* v = gridRegistro->vista();
    if (!v->model() || v->model()->rowCount() == 0) return -1;
    // The view has its own row order, so its top row is translated into a row of queryRegistro_,
    // the numbering the other methods use.
    return gridRegistro->rigaSorgente(v->model()->index(0, 0));
}

void TFrameRegistroSpalla::impostaFocusStaccato(int riga) {
    // The earlier value is put back, not false, so that a call made inside an already detached
    // section does not attach the focus too early.
    const bool staccato = focusStaccato_;
    focusStaccato_ = true;
    gridRegistro->impostaRigaCorrente(riga);
    focusStaccato_ = staccato;
}

// ---- search ---------------------------------------------------------------------------

QString TFrameRegistroSpalla::TestoFiltro() const {
    // The range is tested because filtroCorrente_ is 0 after Inizializza even when there are no
    // filters yet.
    if (filtroCorrente_ >= 0 && filtroCorrente_ < filtri_.size() && filtri_[filtroCorrente_].Lookup) {
        // A look-up entry searches the key of the chosen list entry, or what was typed.
        const int i = edFiltro->findText(edFiltro->currentText());
        // With "12; Viti" chosen from the list the search text is "12"; a typed "Vit" matches no
        // entry and is searched as it stands.
        if (i >= 0 && edFiltro->itemData(i).isValid()) return Campo(edFiltro->itemData(i)).asString();
    }
    return edFiltro->currentText();
}

void TFrameRegistroSpalla::RefreshFiltro() { EseguiFiltro(filtroCorrente_); }

void TFrameRegistroSpalla::RefreshFiltroDifferito() { ricaricaDifferita_->start(); }

void TFrameRegistroSpalla::RicaricaInAttesa() {
    // The pending reload is done now, and riapri stops its timer, so it does not run a second
    // time.
    if (ricaricaDifferita_->isActive()) RefreshFiltro();
}

void TFrameRegistroSpalla::TimerFiltroTimer() {
    TimerFiltro->stop();
    EseguiFiltro(filtroCorrente_);
}

void TFrameRegistroSpalla::EseguiFiltro(int indice) {
    // The search can also be started by Enter or by a reload, and a timer still running would
    // repeat it.
    TimerFiltro->stop();
    // An attribute search takes precedence over the filter index, which keeps its value meanwhile.
    if (ricercaAttributi_) {
        applicaCondizione(condizioneAttributo());
        return;
    }
    if (filtri_.isEmpty() || indice < 0 || indice >= filtri_.size()) {
        // Without a usable filter the condition already in query_ stays and the list is only read
        // again.
        riapri();
        return;
    }
    applicaCondizione(condizioneRicerca(filtri_[indice], TestoFiltro()));
}

void TFrameRegistroSpalla::applicaCondizione(const FrammentoSql& condizione) {
    // The condition stays in query_ until the next search, so later reads, including the single
    // row read by AggiornaRiga, are still subject to it.
    query_.MacroByName("condizioni").setValore(condizione);
    riapri();
}

// ---- attribute search -------------------------------------------------------------------

void TFrameRegistroSpalla::AggiungiFiltriAttributi() {
    QMenu* attributi = menuFiltri->addMenu(QStringLiteral("Attributi"));
    attributi->setObjectName("menuAttributi");
    // Descriptions are read once, when the menu is built; attributes added later appear when it is
    // built again.
    for (const QString& descrizione : registroAttributi::descrizioni(connessione())) {
        // "&" is a character of the description, not an accelerator mark.
        QAction* a = attributi->addAction(QString(descrizione).replace(QLatin1Char('&'), QLatin1String("&&")));
        // The action keeps the description as read: "Peso & Misura" has "Peso && Misura" as menu
        // text, but sceltaAttributo looks up the code with the single "&".
        connect(a, &QAction::triggered, this,
                [this, descrizione] { eseguiProtetto([&] { sceltaAttributo(descrizione); }); });
    }
}

void TFrameRegistroSpalla::sceltaAttributo(const QString& descrizione) {
    // The code is looked up before any state changes, so if the look-up throws, the previous
    // search stays in force.
    codiceAttributo_ = registroAttributi::codiceDi(connessione(), descrizione);
    ricercaAttributi_ = true;
    // Values are typed, as in a plain entry: the drop-down is the history.
    const QString testo = edFiltro->currentText();
    edFiltro->clear();
    edFiltro->addItems(mtElementiFiltro_);
    edFiltro->setEditText(testo);
    labelFiltro->setText(QStringLiteral("Attributo=") + descrizione);
    edFiltro->setFocus();
}

FrammentoSql TFrameRegistroSpalla::condizioneAttributo() {
    const bool numerico = registroAttributi::numerico(connessione(), codiceAttributo_);
    return registroAttributi::condizione(codiceAttributo_, numerico, edFiltro->currentText());
}

void TFrameRegistroSpalla::invioFiltro() {
    imgFiltroInCorso->show();
    // Pending events are processed so that the icon can be painted before the read blocks the
    // window; user input is left out so that no key or click acts halfway through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QString testo = edFiltro->currentText();
    try {
        TimerFiltroTimer();
    } catch (...) {
        imgFiltroInCorso->hide();
        throw;
    }
    imgFiltroInCorso->hide();
    // Reached only when the search did not throw, so failed searches do not enter the history.
    mtElementiFiltro_.append(testo);
    // Look-up entries carry a key as data, so a typed text is not mixed with them; it is offered
    // the next time a plain filter fills the box.
    if (ricercaAttributi_ || filtroCorrente_ >= filtri_.size() || !filtri_[filtroCorrente_].Lookup) {
        edFiltro->addItem(testo);
        edFiltro->setEditText(testo);
    }
}

bool TFrameRegistroSpalla::eventFilter(QObject* oggetto, QEvent* evento) {
    if ((oggetto == edFiltro || oggetto == edFiltro->lineEdit()) && evento->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(evento);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Only the release seen by the line edit starts the search, while the combo box's own
            // is just consumed, so one press of Enter does not search twice.
            if (oggetto == edFiltro->lineEdit()) eseguiProtetto([this] { invioFiltro(); });
            return true;
        }
    }
    return QFrame::eventFilter(oggetto, evento);
}

// ---- the form -------------------------------------------------------------------------

TFormGestione* TFrameRegistroSpalla::FormProprietario() const {
    // The nearest enclosing form wins; a frame placed outside any such form gets null, which the
    // callers test.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = qobject_cast<TFormGestione*>(w)) return f;
    return nullptr;
}

int TFrameRegistroSpalla::RigaCorrente() const { return gridRegistro->rigaCorrente(); }

void TFrameRegistroSpalla::queryRegistroAfterOpen() {
    // An empty main list has no record to open, so the form goes back to its initial state.
    if (principale_ && queryRegistro_.isEmpty())
        if (TFormGestione* f = FormProprietario()) f->SetStato(fgIniziale);
    pannelloStato(1, QString::number(queryRegistro_.rowCount()));
}

void TFrameRegistroSpalla::pannelloStato(int indice, const QString& testo) { pannelli_[indice]->setText(testo); }

void TFrameRegistroSpalla::CaricaDatiSuForm() {
    auto log = [](const QString& messaggio) {
        if (MDPrincipale) MDPrincipale->ScriviLog(5, "TFrameRegistroSpalla", "CaricaDatiSuForm", messaggio);
    };
    log(objectName() + " Start");
    // Cleared before the tests below, so a load they turn down does not stay pending.
    formInAttesa_ = false;
    TFormGestione* f = FormProprietario();
    const int riga = RigaCorrente();
    if (!principale_ || !f || !aperta_ || queryRegistro_.isEmpty() || riga < 0) return;
    // This test is why methods that copy values read from the database into a row commit them
    // afterwards: a row still marked as changed would never open in the form.
    if (queryRegistro_.stato(riga) != RowSet::Stato::Invariata) return;   // the insert row
    const ParametriGestione parametri = parametriChiave(queryRegistro_, riga, colonne_);
    // Stored before the form opens, so that anything the form calls back into the frame meanwhile
    // finds the key of the new record.
    chiaveCorrente_ = chiaveRiga(queryRegistro_, riga, colonne_);
    log("myOwner.ApriPerModifica(parametri)");
    f->ApriPerModifica(parametri);
}

void TFrameRegistroSpalla::gridRegistroDBTableView1FocusedRecordChanged(int riga) {
    if (focusStaccato_ || !principale_) return;
    formInAttesa_ = false;
    TFormGestione* f = FormProprietario();
    if (!f) return;
    const QVariantList chiave = chiaveRiga(queryRegistro_, riga, colonne_);
    if (f->DatiModificati()) {
        // The record being edited is never read again over the user's changes.
        if (chiave == chiaveCorrente_) return;
        // The row may take the focus only after the save question: the focus
        // goes back at once, and the question is asked once the grid is done
        // with its own event.
        const int indietro = trovaChiave(queryRegistro_, chiaveCorrente_, colonne_);
        if (indietro >= 0) impostaFocusStaccato(indietro);
        // While one question is waiting, further focus changes are only sent back; the question
        // concerns the first row chosen.
        if (domandaInAttesa_) return;
        domandaInAttesa_ = true;
        // The key is captured, not the row number, since the rows may change before this runs. If
        // the record is gone by then, nothing is asked.
        QTimer::singleShot(0, this, [this, chiave] {
            domandaInAttesa_ = false;
            eseguiProtetto([&] {
                const int r = trovaChiave(queryRegistro_, chiave, colonne_);
                if (r >= 0) FocalizzaRiga(r);
            });
        });
        return;
    }
    CaricaDatiSuForm();
}

bool TFrameRegistroSpalla::FocalizzaRiga(int riga) {
    using namespace KvaMessageDialog;
    if (riga < 0 || riga >= queryRegistro_.rowCount()) return false;
    formInAttesa_ = false;   // this row is the one the form gets
    TFormGestione* f = principale_ ? FormProprietario() : nullptr;
    // Taken before the question because saving or cancelling can reload the list and give the row
    // another number.
    const QVariantList chiave = chiaveRiga(queryRegistro_, riga, colonne_);
    if (f && f->DatiModificati()) {
        switch (f->ChiediConferma(ConfermaSalvataggio)) {
        case EsitoSi:
            f->actSalvaExecute();
            break;
        case EsitoNo:
            // The mark is removed before the changes are undone, so a focus change during that
            // step does not find modified data and ask again.
            f->SetDatiModificati(false);
            f->AnnullaModifiche();
            break;
        default:
            return false;
        }
        // Saving or cancelling may have read the registry again.
        CompletaCaricamento();
        riga = trovaChiave(queryRegistro_, chiave, colonne_);
        // The row asked for may no longer be listed after the save, so a false result does not
        // mean that nothing was saved.
        if (riga < 0) return false;
    }
    // The focus moves detached and the record is then loaded explicitly: the form is loaded once,
    // even if the row already had the focus and no change was signalled.
    impostaFocusStaccato(riga);
    CaricaDatiSuForm();
    return true;
}

bool TFrameRegistroSpalla::Posiziona(const QString& Campo, const QVariant& Valore) {
    int riga = trova(queryRegistro_, Campo, Valore);
    // The rest of the list is read only when the value is not among the rows already shown. The
    // focus moves without loading the form, which is left to the caller.
    if (riga < 0 && caricamentoInCorso_) {
        CompletaCaricamento();
        riga = trova(queryRegistro_, Campo, Valore);
    }
    if (riga < 0) return false;
    impostaFocusStaccato(riga);
    return true;
}

void TFrameRegistroSpalla::RicaricaEPosiziona(const QString& Campo, const QVariant& Valore) {
    const bool staccato = focusStaccato_;
    // Detached for the whole reload, so that the form does not load the first row before the
    // wanted one; riapri also leaves no load pending for the form in this state.
    focusStaccato_ = true;
    auto posiziona = [&] {
        // This step runs after success and after failure alike: it looks for the record in
        // whatever rows are there, falls back to the first one shown, restores the flag and loads
        // the form.
        if (!Posiziona(Campo, Valore)) impostaFocusStaccato(primaRigaMostrata());
        focusStaccato_ = staccato;
        CaricaDatiSuForm();
    };
    try {
        riapri();
        // The whole list has been searched by now, so the record is outside the current search or
        // the fixed condition and is read separately.
        if (!Posiziona(Campo, Valore)) mostraFuoriElenco(Campo, Valore);
    } catch (...) {
        posiziona();
        throw;
    }
    posiziona();
}

void TFrameRegistroSpalla::mostraFuoriElenco(const QString& Campo, const QVariant& Valore) {
    if (Valore.isNull() || queryRegistro_.indexOf(Campo) < 0) return;
    // The search first, then the fixed condition: a fixed condition that
    // picks one row of a join keeps picking it when it lets the record in.
    TzMacroQuery q = query_;
    q.MacroByName("condizioni").setValore("0=0");
    RowSet letta;
    for (bool senzaFissa : {false, true}) {
        if (senzaFissa) q.MacroByName("condizione_fissa").setValore("0=0");
        letta = leggi(espansioneRiga(q, Campo, Valore, sorgente_));
        // A record hidden only by the search is found on the first pass, and the fixed condition
        // is then never lifted. The macros change in the copy, so query_ keeps its search.
        if (!letta.isEmpty()) break;
    }
    if (letta.isEmpty()) return;
    KvaRowSetModel* m = gridRegistro->modello();
    const int riga = m->aggiungiRiga();
    for (int c = 0; c < letta.columnCount(); ++c) {
        // Columns are matched by name, not by position, and those the list does not have are
        // skipped.
        const int mia = queryRegistro_.indexOf(letta.columnName(c));
        if (mia >= 0) queryRegistro_.setValue(riga, mia, letta.value(0, c));
    }
    // Nothing of it is ever written: the row is as read.
    queryRegistro_.commitUpdates();
    // The values went straight into queryRegistro_, past the model, so the grid has to be told to
    // show them.
    m->rigaCambiata(riga);
    pannelloStato(1, QString::number(queryRegistro_.rowCount()));
}

void TFrameRegistroSpalla::Abilita(bool Value) {
    const bool staccato = focusStaccato_;
    // Disabling widgets can move the focus, which must not open another record in the form.
    focusStaccato_ = true;
    edFiltro->setEnabled(Value);
    btnFiltro->setEnabled(Value);
    gridRegistro->setEnabled(Value);
    focusStaccato_ = staccato;
}

void TFrameRegistroSpalla::ImpostaRigaInserimento(bool Attiva) {
    const bool staccato = focusStaccato_;
    focusStaccato_ = true;
    try {
        if (Attiva) {
            // The blank row goes into the whole list, not into its first page,
            // and the form gets the new record, not the one the list focused.
            formInAttesa_ = false;
            CompletaCaricamento();
            const int riga = gridRegistro->modello()->aggiungiRiga();
            // While this is set, the methods that refresh a row do not commit, because the blank
            // row has to remain a pending insertion that can be withdrawn.
            rigaInserimento_ = true;
            gridRegistro->impostaRigaCorrente(riga);
        } else if (rigaInserimento_) {
            // Withdraws the blank row, which is still uncommitted; the grid is then refreshed and
            // the focus returns to the record last recorded in chiaveCorrente_. A call without an
            // open blank row changes nothing.
            queryRegistro_.cancelUpdates();
            gridRegistro->modello()->aggiorna();
            rigaInserimento_ = false;
            const int riga = trovaChiave(queryRegistro_, chiaveCorrente_, colonne_);
            if (riga >= 0) gridRegistro->impostaRigaCorrente(riga);
        }
    } catch (...) {
        focusStaccato_ = staccato;
        throw;
    }
    focusStaccato_ = staccato;
}

void TFrameRegistroSpalla::AggiornaRigaDaQuery(const RowSet& query, int rigaQuery) {
    formInAttesa_ = false;   // the form holds the record this row shows
    // The remaining rows come first because their arrival may change the number of the current
    // row, which is read just below.
    CompletaCaricamento();
    const int riga = RigaCorrente();
    if (riga < 0 || rigaQuery < 0 || rigaQuery >= query.rowCount()) return;
    for (int c = 0; c < query.columnCount(); ++c) {
        const int mia = queryRegistro_.indexOf(query.columnName(c));
        if (mia >= 0) queryRegistro_.setValue(riga, mia, query.value(rigaQuery, c));
    }
    // Nothing of it is ever written: the row is as read again.
    if (!rigaInserimento_) queryRegistro_.commitUpdates();
    KvaRowSetModel* m = gridRegistro->modello();
    emit m->dataChanged(m->index(riga, 0), m->index(riga, m->columnCount() - 1));
}

bool TFrameRegistroSpalla::AggiornaRiga(const QString& Campo, const QVariant& Valore) {
    // A row still to come arrives as it is now with the rest of the list.
    const int riga = trova(queryRegistro_, Campo, Valore);
    if (riga < 0) return false;
    // The read uses query_ with its present conditions, so an empty result means the record was
    // deleted or no longer matches them; either way its row leaves the list.
    const RowSet letta = leggi(espansioneRiga(query_, Campo, Valore, sorgente_));
    const bool staccato = focusStaccato_;
    // Removing the focused row moves the focus to another one, which must not load that record
    // into the form.
    focusStaccato_ = true;
    KvaRowSetModel* m = gridRegistro->modello();
    if (letta.isEmpty()) {
        m->eliminaRiga(riga);
    } else {
        for (int c = 0; c < letta.columnCount(); ++c) {
            const int mia = queryRegistro_.indexOf(letta.columnName(c));
            if (mia >= 0) queryRegistro_.setValue(riga, mia, letta.value(0, c));
        }
        m->rigaCambiata(riga);
    }
    // Nothing of it is ever written: the row is as read again.
    if (!rigaInserimento_) queryRegistro_.commitUpdates();
    focusStaccato_ = staccato;
    pannelloStato(1, QString::number(queryRegistro_.rowCount()));
    // True means the row was in the list when the call began, even if it has just been removed.
    return true;
}

void TFrameRegistroSpalla::ImpostaSelezioneMultipla(bool Value) { gridRegistro->impostaSelezioneMultipla(Value); }

// ---- widgets ----------------------------------------------------------------------------

void TFrameRegistroSpalla::resizeEvent(QResizeEvent* e) {
    if (e) QFrame::resizeEvent(e);
    // In a panel 300 wide with the box at 30, the box gets 240 and the icon spans 275 to 291. At
    // 100 the difference is 40, so the minimum of 60 applies.
    const int larghezza = std::max(60, pannelloRicerca->width() - edFiltro->x() - 30);
    edFiltro->resize(larghezza, edFiltro->height());
    imgFiltroInCorso->setGeometry(edFiltro->x() + edFiltro->width() + 5, edFiltro->y() + 2, 16, 16);
}

void TFrameRegistroSpalla::eseguiProtetto(const std::function<void()>& f) {
    try {
        f();
    } catch (...) {
        // With no application handler to report to, the exception goes on to the caller.
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}
