// The sales invoice's side panels: what is left to bill (customers, their
// DDT and order entries, the DDT lines), the unpaid invoices an interest
// invoice charges, the article registry, and the drops onto the rows.
#include "core/KvaMessageDialog.h"
#include "core/LegameCampi.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "db/Errors.h"
#include "invoicing/Acconti.h"
#include "invoicing/FattureVendita.h"
#include "invoicing/TFormFattureVendita.h"
#include "invoicing/TFramePeriodoDaFatturare.h"
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace Dlg = KvaMessageDialog;

namespace {

const QString GrigliaClienti = QStringLiteral("gridClientiDaFatturare");
const QString GrigliaVoci = QStringLiteral("gridRigheOrdini");
const QString GrigliaRigheDdt = QStringLiteral("gridRigheDDT");
const QString GrigliaFattureNonPagate = QStringLiteral("gridFattureNonPagate");
const QString GrigliaRigheFatture = QStringLiteral("gridRigheFattureNonPagate");
const QString GrigliaRighe = QStringLiteral("gridRigheFattura");
const QString StilePreso = QStringLiteral("cxStyleRigaTotalmenteIngressata");

const QString ErroreCliente = QString::fromUtf8(
    "Attenzione si sta cercando di trascinare un cliente già\rprecedentemente inserito o diverso dall'intestatario "
    "scelto.\rL'operazione non è ammessa!");
const QString ErroreTerminiCliente = QString::fromUtf8(
    "Attenzione si sta cercando di trascinare un cliente per\rcui sono stati emessi DDT o Ordini con Termini di "
    "Pagamento diversi.\rL'operazione non è ammessa!");
const QString ErroreScontiCliente = QString::fromUtf8(
    "Attenzione si sta cercando di trascinare un cliente per\rcui sono stati emessi DDT con Sconti/Maggiorazioni "
    "diversi.\rL'operazione non è ammessa!");
const QString ErroreVoce = QString::fromUtf8(
    "Attenzione si sta cercando di trascinare un DDT o un ordine\rgià precedentemente inserito o relativo ad un "
    "cliente diverso\rdall'intestatario scelto. L'operazione non è ammessa!");
const QString ErroreTerminiVoce = QString::fromUtf8(
    "Attenzione si sta cercando di trascinare un DDT o un Ordine\rcon Termini di Pagamento diversi da quello "
    "precedentemente inserito.\rL'operazione non è ammessa!");

QString chiaveOrdine(const QVariant& ordine, const QVariant& rigaOrdine) {
    return Campo(ordine).asString() + "-" + Campo(rigaOrdine).asString();
}

// The rows of `tutte` whose `campo` equals `valore`.
RowSet righeCon(const RowSet& tutte, const QString& campo, const QVariant& valore) {
    RowSet esito(tutte.colonne());
    for (int i = 0; i < tutte.rowCount(); ++i) {
        if (tutte.value(i, campo) != valore) continue;
        const int r = esito.appendRow();
        for (int c = 0; c < tutte.columnCount(); ++c) esito.setValue(r, c, tutte.value(i, c));
    }
    return esito;
}

ColonnaGriglia colonnaPannello(const char* campo, const char* didascalia, int larghezza, FormatoColonna formato = {}) {
    return {.campo = campo, .didascalia = didascalia, .modificabile = false, .larghezza = larghezza,
            .formato = formato};
}

void messaggio(const QString& testo) { Dlg::MessaggioDlg(testo, Dlg::TipoAttenzione, Dlg::Ok); }

}  // namespace

// ---- building ----------------------------------------------------------------------------

void TFormFattureVendita::creaPannelliDaFatturare() {
    dockDaFatturare = new QDockWidget("DDT/Ordini da Fatturare", this);
    dockDaFatturare->setObjectName("dockDaFatturare");
    auto* contenuto = new QWidget(dockDaFatturare);
    auto* l = new QVBoxLayout(contenuto);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(creaSezioneClienti(contenuto), 1);
    l->addWidget(creaSezioneFattureNonPagate(contenuto), 1);
    dockDaFatturare->setWidget(contenuto);
    addDockWidget(Qt::RightDockWidgetArea, dockDaFatturare);

    auto* r = aggiungiRegistro<TFrameRegistroSpallaConFiltro>("Registro Articoli", "dockRegistroArticoli",
                                                             "frameRegistroArticoli", Qt::RightDockWidgetArea);
    frameRegistroArticoli = r;
    r->Inizializza(false);
    r->ImpostaCampi("codice_articolo,descrizione_articolo,codice_unita_misura");
    r->ImpostaTabella("articoli");
    r->ImpostaOrdinamento("codice_articolo");
    r->AggiungiColonna("codice_articolo", "Articolo", true, true, 100);
    r->AggiungiColonna("descrizione_articolo", "Descrizione", false, true, 150);
    r->AggiungiFiltro("codice_articolo,descrizione_articolo", "Codice o Descrizione");
    r->ImpostaSelezioneMultipla(true);
    auto* dockArticoli = findChild<QDockWidget*>("dockRegistroArticoli");
    tabifyDockWidget(dockDaFatturare, dockArticoli);
    dockDaFatturare->raise();
    // The registry reads its articles the first time it is shown.
    connect(dockArticoli, &QDockWidget::visibilityChanged, this, [this, r](bool visibile) {
        if (visibile && r->GetQueryRegistro().isEmpty()) eseguiProtetto([r] { r->Apri(); });
    });

    TimerAggiornaCliente = new QTimer(this);
    TimerAggiornaCliente->setObjectName("TimerAggiornaCliente");
    TimerAggiornaCliente->setSingleShot(true);
    TimerAggiornaCliente->setInterval(200);
    connect(TimerAggiornaCliente, &QTimer::timeout, this,
            [this] { eseguiProtetto([this] { TimerAggiornaClienteTimer(); }); });

    gridRighe->impostaTrascinamento(GrigliaRighe, {"numero_riga"});
    for (KvaGriglia* g : {gridRighe, gridScadenze, gridIncassi})
        g->impostaGestoreRilascio([this](const PayloadRegistro& p, int riga) {
            bool fatto = false;
            eseguiProtetto([&] { fatto = RilascioSuRighe(p, riga); });
            return fatto;
        });
    KvaRowSetModel* m = gridRighe->modello();
    m->impostaStileRiga([this](int riga) { return stileRiga(riga); });
    m->impostaModificabilita([this](int riga, int colonna) {
        return fatture::CelleModificabili(dati_.righe, riga, dati_.tipo == fatture::TipoFattura::Ordinaria,
                                          conTestata() && dati_.testata.at(0, "immediata").asBoolean())
            .modificabili.contains(gridRighe->modello()->colonne().at(size_t(colonna)).campo);
    });
    m->impostaStileCella([this](int riga, int colonna) {
        if (solaLettura_) return QString();
        const auto celle = fatture::CelleModificabili(dati_.righe, riga, dati_.tipo == fatture::TipoFattura::Ordinaria,
                                                      conTestata() && dati_.testata.at(0, "immediata").asBoolean());
        return celle.evidenziate.contains(gridRighe->modello()->colonne().at(size_t(colonna)).campo)
                   ? QStringLiteral("cxStyleColonnaEditabile")
                   : QString();
    });
}

QWidget* TFormFattureVendita::creaSezioneClienti(QWidget* parent) {
    auto* sezione = new QWidget(parent);
    sezione->setObjectName("pnlClientiDaFatturare");
    auto* l = new QVBoxLayout(sezione);
    l->setContentsMargins(0, 0, 0, 0);
    FrameIntervalloTemporale1 = new TFramePeriodoDaFatturare(sezione, "FrameIntervalloTemporale1");
    connect(FrameIntervalloTemporale1, &TFramePeriodoDaFatturare::trova, this, [this] {
        if (!ckFatturaImmediata->isChecked()) eseguiProtetto([this] { AggiornaPannelliDaFatturare(); });
    });
    l->addWidget(FrameIntervalloTemporale1);

    KvaGriglia* g = gridClientiDaFatturare = new KvaGriglia(sezione, GrigliaClienti);
    collegaGriglia(g, &clientiDaFatturare_);
    g->modello()->impostaSolaLettura(true);
    g->modello()->impostaColonne({colonnaPannello("codice_soggetto", "Cod. Cliente", 70),
                                  colonnaPannello("nome_soggetto", "Nome Cliente", 150),
                                  colonnaPannello("totale_da_fatturare", "Totale da Fatturare", 90, {.valuta = true})});
    g->modello()->impostaStileRiga([this](int riga) {
        return ClienteTrascinato(clientiDaFatturare_.at(riga, "codice_soggetto").asString()) ? StilePreso : QString();
    });
    g->impostaTrascinamento(GrigliaClienti, {"codice_soggetto"});
    g->impostaDettaglio([this](int riga) {
        return righeCon(vociDaFatturare_, "codice_soggetto", clientiDaFatturare_.value(riga, "codice_soggetto"));
    });

    KvaGriglia* voci = g->dettaglio();
    voci->setObjectName(GrigliaVoci);
    voci->modello()->impostaSolaLettura(true);
    voci->modello()->impostaColonne({colonnaPannello("descrizione", "Descrizione", 180),
                                     colonnaPannello("codice_articolo", "Cod. Articolo", 90),
                                     colonnaPannello("quantita", "Q.tà", 50),
                                     colonnaPannello("termini_pagamento", "Termini Pagamento", 80)});
    voci->modello()->impostaStileRiga([voci, this](int riga) {
        const RowSet* rs = voci->rowSet();
        const bool preso = rs && (!rs->value(riga, "id_ddt_uscita").isNull()
                                      ? ddtInFattura_.contains(rs->at(riga, "id_ddt_uscita").asLargeInt())
                                      : ordiniInFattura_.contains(chiaveOrdine(rs->value(riga, "id_ordine_cliente"),
                                                                               rs->value(riga, "rif_riga"))));
        return preso ? StilePreso : QString();
    });
    voci->impostaTrascinamento(GrigliaVoci, {"identificativo", "termini_pagamento"});
    voci->impostaDettaglio([voci, this](int riga) {
        const RowSet* rs = voci->rowSet();
        RowSet righe = righeCon(righeDdtDaFatturare_, "id_ddt_uscita", rs->value(riga, "id_ddt_uscita"));
        return rs->value(riga, "id_ddt_uscita").isNull()
                   ? RowSet(righe.colonne())
                   : righeCon(righe, "termini_pagamento", rs->value(riga, "termini_pagamento"));
    });

    KvaGriglia* righeDdt = voci->dettaglio();
    righeDdt->setObjectName(GrigliaRigheDdt);
    righeDdt->modello()->impostaSolaLettura(true);
    righeDdt->modello()->impostaColonne({colonnaPannello("descrizione_riga", "Descrizione", 150),
                                         colonnaPannello("codice_articolo", "Cod. Articolo", 90),
                                         colonnaPannello("quantita", "Q.tà", 50),
                                         colonnaPannello("id_ordine_cliente", "Ordine Cliente", 70)});
    righeDdt->modello()->impostaStileRiga([righeDdt, this](int riga) {
        const RowSet* rs = righeDdt->rowSet();
        return rs && ddtInFattura_.contains(rs->at(riga, "id_ddt_uscita").asLargeInt()) ? StilePreso : QString();
    });
    righeDdt->impostaTrascinamento(GrigliaRigheDdt, {"id_ddt_uscita", "termini_pagamento"});
    l->addWidget(g, 1);
    return sezione;
}

QWidget* TFormFattureVendita::creaSezioneFattureNonPagate(QWidget* parent) {
    auto* sezione = new QWidget(parent);
    sezione->setObjectName("pnlFattureNonPagate");
    auto* l = new QVBoxLayout(sezione);
    l->setContentsMargins(0, 0, 0, 0);
    FrameIntervalloTemporale3 = new TFramePeriodoDaFatturare(sezione, "FrameIntervalloTemporale3");
    connect(FrameIntervalloTemporale3, &TFramePeriodoDaFatturare::trova, this, [this] {
        if (FrameIntervalloTemporale3->Dal().isValid() && FrameIntervalloTemporale3->Al().isValid())
            eseguiProtetto([this] { AggiornaPannelliDaFatturare(); });
    });
    l->addWidget(FrameIntervalloTemporale3);

    KvaGriglia* g = gridFattureNonPagate = new KvaGriglia(sezione, GrigliaFattureNonPagate);
    collegaGriglia(g, &fattureNonPagate_);
    g->modello()->impostaSolaLettura(true);
    g->modello()->impostaColonne({colonnaPannello("numero_fattura", "N. Fattura", 70),
                                  colonnaPannello("data_fattura", "Data", 80),
                                  colonnaPannello("codice_soggetto", "Cod. Cliente", 70),
                                  colonnaPannello("totale", "Totale", 80, {.valuta = true}),
                                  colonnaPannello("data_scadenza", "Data Scadenza", 80)});
    g->modello()->impostaStileRiga([this](int riga) {
        return fattureNonPagate_.value(riga, "id_fattura_vendita") == dati_.idFatturaInteressi ? StilePreso
                                                                                               : QString();
    });
    g->impostaTrascinamento(GrigliaFattureNonPagate, {"id_fattura_vendita"});
    g->impostaDettaglio([this](int riga) {
        return fatture::RigheFattureNonPagate(db(), fattureNonPagate_.value(riga, "id_fattura_vendita"));
    });
    KvaGriglia* righe = g->dettaglio();
    righe->setObjectName(GrigliaRigheFatture);
    righe->modello()->impostaSolaLettura(true);
    righe->modello()->impostaColonne({colonnaPannello("codice_articolo", "Cod. Articolo", 90),
                                      colonnaPannello("descrizione_riga", "Descrizione", 150),
                                      colonnaPannello("quantita", "Q.tà", 50)});
    righe->impostaTrascinamento(GrigliaRigheFatture, {"id_fattura_vendita"});
    l->addWidget(g, 1);
    return sezione;
}

// ---- loading -----------------------------------------------------------------------------

void TFormFattureVendita::ImpostaPeriodiPredefiniti() {
    const QDate oggi = QDate::currentDate();
    for (TFramePeriodoDaFatturare* p : {FrameIntervalloTemporale1, FrameIntervalloTemporale3})
        p->ImpostaDate(QDate(oggi.year(), 1, 1), oggi);
}

void TFormFattureVendita::caricaSezioneClienti(const fatture::FiltroPannello& filtro) {
    periodoPannello_ = {{}, filtro.dal, filtro.al, filtro.idDdt};
    vociDaFatturare_ = fatture::VociDaFatturare(db(), filtro);
    righeDdtDaFatturare_ = fatture::RigheDdtDaFatturare(db(), filtro);
    clientiDaFatturare_ = fatture::ClientiDaFatturare(db(), filtro);
    gridClientiDaFatturare->modello()->aggiorna();
    aggiornaTrascinati();
}

void TFormFattureVendita::caricaFattureNonPagate(const fatture::FiltroFattureNonPagate& filtro) {
    fattureNonPagate_ = fatture::FattureNonPagate(db(), filtro);
    gridFattureNonPagate->modello()->aggiorna();
}

fatture::FiltroPannello TFormFattureVendita::periodoClienti() const { return periodoPannello_; }

void TFormFattureVendita::ApriPannelliDaFatturare() {
    caricaSezioneClienti({});
    fattureNonPagate_ = RowSet(fattureNonPagate_.colonne());
    gridFattureNonPagate->modello()->aggiorna();
}

void TFormFattureVendita::AggiornaPannelliDaFatturare() {
    const QDate oggi = QDate::currentDate();
    const auto data = [&](const QDate& d) { return d.isValid() ? d : oggi; };
    const QString cliente = nuovaFattura_ ? codiceCliente() : QString();
    caricaSezioneClienti({cliente, data(FrameIntervalloTemporale1->Dal()), data(FrameIntervalloTemporale1->Al()),
                          nuovaFattura_ ? dati_.idDdtImmediata : QVariant()});
    caricaFattureNonPagate({cliente, QVariant(), data(FrameIntervalloTemporale3->Dal()),
                            data(FrameIntervalloTemporale3->Al())});
}

void TFormFattureVendita::FiltraPannelliPerCliente() {
    if (!conTestata()) return;
    const QString cliente = codiceCliente();
    const auto periodo = [](TFramePeriodoDaFatturare* p) {
        return p->Al().isValid() ? std::pair(p->Dal(), p->Al()) : std::pair(QDate(), QDate());
    };
    const auto [dal1, al1] = periodo(FrameIntervalloTemporale1);
    caricaSezioneClienti({cliente, dal1, al1, dati_.idDdtImmediata});
    riempiFattureXInteressi(fatturaXInteressiMostrata());
    filtraFattureNonPagate();
}

void TFormFattureVendita::filtraFattureNonPagate() {
    TFramePeriodoDaFatturare* p = FrameIntervalloTemporale3;
    const bool conPeriodo = p->Al().isValid();
    caricaFattureNonPagate({codiceCliente(), fatturaXInteressiMostrata(), conPeriodo ? p->Dal() : QDate(),
                            conPeriodo ? p->Al() : QDate()});
}

void TFormFattureVendita::FiltraDaFatturarePerCliente() {
    if (daAggiungere_.isEmpty()) return;
    const QString identificativo = gridClientiDaFatturare->dettaglio()->rigaCorrente() >= 0 &&
                                           gridClientiDaFatturare->dettaglio()->rowSet()
                                       ? gridClientiDaFatturare->dettaglio()->rowSet()->at(
                                             gridClientiDaFatturare->dettaglio()->rigaCorrente(), "identificativo")
                                             .asString()
                                       : QString();
    fatture::FiltroPannello filtro = periodoClienti();
    filtro.cliente = daAggiungere_.at(0, "codice_soggetto").asString();
    caricaSezioneClienti(filtro);
    if (clientiDaFatturare_.isEmpty()) return;
    gridClientiDaFatturare->impostaRigaCorrente(0);
    const RowSet* voci = gridClientiDaFatturare->rowSetDettaglio(0);
    for (int i = 0; voci && i < voci->rowCount(); ++i)
        if (voci->at(i, "identificativo").asString() == identificativo) {
            gridClientiDaFatturare->dettaglio()->impostaRigaCorrente(i);
            break;
        }
}

// ---- taken -------------------------------------------------------------------------------

void TFormFattureVendita::aggiornaTrascinati() {
    ddtInFattura_.clear();
    ordiniInFattura_.clear();
    clientiInFattura_.clear();
    const RowSet& righe = dati_.righe;
    for (int i = 0; i < righe.rowCount(); ++i) {
        if (!righe.value(i, "id_ddt_uscita").isNull())
            ddtInFattura_.insert(righe.at(i, "id_ddt_uscita").asLargeInt());
        else if (!righe.value(i, "id_ordine_cliente").isNull() && !righe.value(i, "numero_riga_ordine").isNull())
            ordiniInFattura_.insert(chiaveOrdine(righe.value(i, "id_ordine_cliente"),
                                                 righe.value(i, "numero_riga_ordine")));
    }
    for (int i = 0; i < vociDaFatturare_.rowCount(); ++i)
        if (VoceTrascinata(i)) clientiInFattura_.insert(vociDaFatturare_.at(i, "codice_soggetto").asString());
    for (KvaGriglia* g : {gridClientiDaFatturare, gridClientiDaFatturare->dettaglio(),
                          gridClientiDaFatturare->dettaglio()->dettaglio(), gridFattureNonPagate})
        g->vista()->viewport()->update();
}

bool TFormFattureVendita::ClienteTrascinato(const QString& codiceCliente) const {
    return clientiInFattura_.contains(codiceCliente);
}

bool TFormFattureVendita::VoceTrascinata(int riga) const {
    const RowSet& v = vociDaFatturare_;
    if (!v.value(riga, "id_ddt_uscita").isNull()) return ddtInFattura_.contains(v.at(riga, "id_ddt_uscita").asLargeInt());
    return ordiniInFattura_.contains(chiaveOrdine(v.value(riga, "id_ordine_cliente"), v.value(riga, "rif_riga")));
}

QString TFormFattureVendita::stileRiga(int riga) const {
    if (riga >= dati_.righe.rowCount() || dati_.righe.value(riga, "ddt_corrente").isNull()) return {};
    return dati_.righe.at(riga, "ddt_corrente").asLargeInt() % 2 == 0 ? QStringLiteral("cxStyleRigaPariStandard")
                                                                     : QStringLiteral("cxStyleRigaDispariStandard");
}

// ---- drops -------------------------------------------------------------------------------

bool TFormFattureVendita::RilascioSuRighe(const PayloadRegistro& p, int riga) {
    if (!conTestata() || solaLettura_ || p.isEmpty()) return false;
    if (p.registro == GrigliaRighe) {
        if (riga < 0 || riga >= dati_.righe.rowCount()) return false;
        SpostaBlocco(Campo(p.valore(0, "numero_blocco")).asInteger(),
                     dati_.righe.at(riga, "numero_blocco").asInteger());
        return true;
    }
    if (p.registro == GrigliaClienti) {
        RilascioCliente(p.valore(0, "codice_soggetto").toString());
        return true;
    }
    if (p.registro == GrigliaVoci) {
        RilascioVoce(p.valore(0, "identificativo").toString(), p.valore(0, "termini_pagamento").toString());
        return true;
    }
    if (p.registro == GrigliaRigheDdt) {
        RilascioVoce("DDT" + p.valore(0, "id_ddt_uscita").toString(), p.valore(0, "termini_pagamento").toString());
        return true;
    }
    if (p.registro == GrigliaFattureNonPagate || p.registro == GrigliaRigheFatture) {
        if (dati_.tipo != fatture::TipoFattura::Interessi) return false;
        RilascioFatturaNonPagata(p.valore(0, "id_fattura_vendita"));
        return true;
    }
    if (frameRegistroArticoli && p.registro == frameRegistroArticoli->objectName()) {
        QStringList articoli;
        for (int i = 0; i < p.righe.size(); ++i) articoli << p.valore(i, "codice_articolo").toString();
        AggiungiArticoliTrascinati(articoli);
        return true;
    }
    return false;
}

void TFormFattureVendita::RilascioCliente(const QString& codice) {
    if (!conTestata() || solaLettura_) return;
    if (ClienteTrascinato(codice) || (!codiceCliente().isEmpty() && codiceCliente() != codice)) {
        ImpostaDatiModificati();
        messaggio(ErroreCliente);
        return;
    }
    fatture::FiltroDaFatturare filtro;
    filtro.cliente = codice;
    filtro.dal = periodoPannello_.dal;
    filtro.al = periodoPannello_.al;
    avviaRiempimento(fatture::RigheDaFatturare(db(), filtro), Riempimento::Cliente);
}

void TFormFattureVendita::RilascioVoce(const QString& identificativo, const QString& termini) {
    if (!conTestata() || solaLettura_) return;
    int voce = -1;
    for (int i = 0; i < vociDaFatturare_.rowCount() && voce < 0; ++i)
        if (vociDaFatturare_.at(i, "identificativo").asString() == identificativo &&
            vociDaFatturare_.at(i, "termini_pagamento").asString() == termini)
            voce = i;
    if (voce < 0) return;
    const QString cliente = vociDaFatturare_.at(voce, "codice_soggetto").asString();
    if (VoceTrascinata(voce) || (!codiceCliente().isEmpty() && codiceCliente() != cliente)) {
        ImpostaDatiModificati();
        messaggio(ErroreVoce);
        return;
    }
    avviaRiempimento(fatture::RigheDaFatturare(db(), fatture::FiltroDellaVoce(vociDaFatturare_, voce, periodoClienti())),
                     Riempimento::Voce);
}

void TFormFattureVendita::avviaRiempimento(RowSet righe, Riempimento tipo) {
    const bool cliente = tipo == Riempimento::Cliente;
    if (!fatture::VerificaTerminiPagamento(righe, dati_.testata.at(0, "codice_termine_pagamento").asString())) {
        messaggio(cliente ? ErroreTerminiCliente : ErroreTerminiVoce);
        return;
    }
    fatture::ScontiSuTotale sconti{dati_.testata.at(0, "sc_maggior_percentuale_su_totale").asDecimal(),
                                   dati_.testata.at(0, "sc_maggior_valuta_su_totale").asDecimal()};
    if (!fatture::VerificaScontiSuTotale(righe, sconti)) {
        messaggio(ErroreScontiCliente);
        return;
    }
    dati_.testata.setValue(0, "sc_maggior_valuta_su_totale", QVariant::fromValue(sconti.valuta));
    // A whole customer replaces the lines; an entry joins them.
    if (cliente) {
        while (dati_.righe.rowCount() > 0) dati_.righe.deleteRow(0);
        gridRighe->modello()->aggiorna();
    }
    daAggiungere_ = std::move(righe);
    riempimento_ = tipo;
    ImpostaDatiModificati();
    TimerAggiornaCliente->start();
}

void TFormFattureVendita::RilascioFatturaNonPagata(const QVariant& idFattura) {
    if (!conTestata() || solaLettura_) return;
    ImpostaDatiModificati();
    try {
        AggiungiFatturaInteressi(idFattura);
    } catch (const EKvaValidation& e) {
        messaggio(e.messaggio());
        return;
    }
    caricaFattureNonPagate({codiceCliente(), idFattura, {}, {}});
}

// ---- the fill ----------------------------------------------------------------------------

void TFormFattureVendita::TimerAggiornaClienteTimer() {
    TimerAggiornaCliente->stop();
    if (riempimento_ == Riempimento::Nessuno || !conTestata()) return;
    if (codiceCliente().isEmpty()) FiltraDaFatturarePerCliente();
    AggiungiRigheDaFatturare();
    riempimento_ = Riempimento::Nessuno;
    aggiornaTrascinati();
    // A failed recall is shown and ends the fill here: the due dates stay.
    RichiamaAcconti();
    CalcolaRiepilogoIva();
    RicalcolaTotale();
    CalcolaScadenze();
}

void TFormFattureVendita::AggiungiRigheDaFatturare() {
    if (!conTestata() || daAggiungere_.isEmpty()) return;
    if (solaLettura_) actModificaExecute();
    const QString cliente =
        codiceCliente().isEmpty() ? daAggiungere_.at(0, "codice_soggetto").asString() : codiceCliente();
    if (cliente != codiceCliente()) ImpostaCliente(cliente);
    CaricaEsenzioniCliente();
    const bool esente = clienteEsente_ || clienteConCodiceEsenzione_;
    const int prima = dati_.righe.rowCount();
    fatture::AggiungiRigheDaFatturare(dati_.righe, daAggiungere_, {esente ? codiceEsenzione_ : QString(), idFattura()});
    for (int r = prima; r < dati_.righe.rowCount(); ++r) impostaIvaRiga(r);

    // Terms, collection expenses and the percentage on total come with the first rows only.
    if (dati_.testata.at(0, "codice_termine_pagamento").asString().isEmpty()) {
        const int ultima = daAggiungere_.rowCount() - 1;
        const QVariant termini = daAggiungere_.value(ultima, "termini_pagamento");
        dati_.testata.setValue(0, "codice_termine_pagamento", termini);
        const QVariant modalita = dati_.testata.value(0, "codice_modalita_pagamento");
        if (!Campo(modalita).asString().isEmpty())
            dati_.testata.setValue(0, "spese_incasso",
                                   QVariant::fromValue(fatture::SpeseIncassoPerRate(
                                       db(), termini, fatture::SpeseIncassoModalita(db(), modalita))));
        const Campo percentuale = daAggiungere_.at(ultima, "sc_maggior_percentuale_su_totale");
        const Campo valuta = daAggiungere_.at(ultima, "sc_maggior_valuta_su_totale");
        dati_.testata.setValue(0, "sc_maggior_percentuale_su_totale",
                               QVariant::fromValue(fatture::ScontoDaVenditaDiretta(
                                   percentuale.isNull() ? Decimal(0) : percentuale.asDecimal())));
        const bool conSconti = (!percentuale.isNull() && !percentuale.asDecimal().isZero()) ||
                               (!valuta.isNull() && !valuta.asDecimal().isZero());
        editScontoPercentuale->setReadOnly(conSconti);
    }
    legami_->carica();
    gridRighe->modello()->aggiorna();
    rigaModificata();
}

void TFormFattureVendita::ModalitaPagamentoConvalidata() {
    riempiBancheAppoggio();
    TerminiOBancaConvalidati();
    if (daAggiungere_.isEmpty() || !conTestata()) return;
    const int r = daAggiungere_.rowCount() - 1;
    if (daAggiungere_.value(r, "totale_ddt").isNull()) return;
    const auto decimale = [&](const char* campo) {
        const Campo c = daAggiungere_.at(r, campo);
        return c.isNull() ? Decimal(0) : c.asDecimal();
    };
    AllineaScontoVenditaDiretta(decimale("totale_ddt") + decimale("totale_sconti_maggiorazioni"),
                                decimale("sc_maggior_valuta_su_totale"));
}

// ---- after deletions ---------------------------------------------------------------------

void TFormFattureVendita::AvvisoScontiSuTotale() {
    if (!conTestata() || dati_.testata.at(0, "sc_maggior_valuta_su_totale").asDecimal().isZero()) return;
    if (Dlg::MessaggioDlg("Attenzione controllare eventuali Sconti/Magg,\rpotrebbero non corrispondere",
                          Dlg::TipoInformazione, Dlg::Ok | Dlg::Annulla) == Dlg::EsitoOk)
        editScontoValuta->setReadOnly(false);
}

void TFormFattureVendita::dopoEliminazione() {
    aggiornaTrascinati();
    if (dati_.righe.isEmpty()) svuotaDopoUltimaRiga();
    AvvisoScontiSuTotale();
    if (dati_.tipo != fatture::TipoFattura::Acconto) RichiamaAcconti();
    if (!dati_.righe.isEmpty()) ricalcolaDopoSpese();
}
