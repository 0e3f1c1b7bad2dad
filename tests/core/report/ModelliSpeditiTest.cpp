// Every template the program ships, laid out over data made up from the
// template itself, against the first sheet it gave when the expectation was
// written: a change of the engine that moves a shipped document shows here.
//
// Rewriting the expectations (after a wanted change, or for a new template):
//   KVA_AGGIORNA_ATTESE=1 build/test_core --gtest_filter='*ModelliSpediti*'
// then read the diff of tests/core/report/attese/ before committing it.
#include "core/report/EspressioniReport.h"
#include "core/report/KvaReport.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

namespace modelli_spediti {

using namespace modelloreport;
using espressionireport::Nodo;
using espressionireport::TestoCompilato;
using espressionireport::TipoNodo;

QString cartellaModelli() { return QDir::cleanPath(QStringLiteral(KVA_MIGRATIONS_DIR "/../../reports")); }
QString cartellaAttese() {
    return QDir::cleanPath(QStringLiteral(KVA_MIGRATIONS_DIR "/../../tests/core/report/attese"));
}

QStringList nomiIn(const QString& cartella, const QString& estensione) {
    QStringList nomi;
    for (const QFileInfo& f : QDir(cartella).entryInfoList({QStringLiteral("*.") + estensione}, QDir::Files, QDir::Name))
        nomi << f.completeBaseName();
    return nomi;
}

std::vector<std::string> modelliSpediti() {
    std::vector<std::string> nomi;
    for (const QString& n : nomiIn(cartellaModelli(), QStringLiteral("fr3"))) nomi.push_back(n.toStdString());
    return nomi;
}

// Templates laid out over more rows than the others, so the expectations
// hold a sheet break of a plain list and of a master/detail document.
struct Ritocco {
    const char* modello;
    int righe;
};
constexpr Ritocco Ritocchi[] = {
    {"elenco_articoli", 60},
    {"distinta_base", 12},
};

int righeDi(const QString& modello) {
    for (const Ritocco& r : Ritocchi)
        if (modello == QLatin1String(r.modello)) return r.righe;
    return 3;
}

// --- Data made up from the template ----------------------------------------------------

// What a made-up value must be for the expressions that read it. A name read
// in several ways takes the latest kind in this order: a number wherever one
// is needed, a truth value only where nothing else reads it.
enum class Genere { Vero, Testo, Codice, Data, DataOra, Numero, Immagine };

struct Colonna {
    QString nome;
    Genere genere = Genere::Vero;
    QString origine;   // whose values it takes: a detail link takes its master's
};

struct Dataset {
    QString nome;
    QMap<QString, Colonna> campi;   // by lower-case name
};

struct Fabbisogno {
    QMap<QString, Dataset> dataset;      // by lower-case name
    QMap<QString, Colonna> variabili;

    static Colonna& aggiungi(QMap<QString, Colonna>& dove, const QString& nome, Genere g) {
        Colonna& c = dove[nome.toLower()];
        if (c.nome.isEmpty()) c.nome = c.origine = nome;
        c.genere = std::max(c.genere, g);
        return c;
    }
    Dataset& insieme(const QString& nome) {
        Dataset& d = dataset[nome.toLower()];
        if (d.nome.isEmpty()) d.nome = nome;
        return d;
    }
    Colonna& campo(const QString& ds, const QString& nome, Genere g) { return aggiungi(insieme(ds).campi, nome, g); }
};

// The kind of a constant operand, or Vero when the node is no constant.
Genere genereCostante(const Nodo& n) {
    if (n.tipo == TipoNodo::Unario && n.operatore == u"-") return Genere::Numero;
    if (n.tipo != TipoNodo::Costante) return Genere::Vero;
    switch (n.valore.metaType().id()) {
    case QMetaType::QString: return Genere::Testo;
    case QMetaType::Bool: return Genere::Vero;
    default: return Genere::Numero;
    }
}

// Walks a tree: `g` is what its value must be where the tree stands.
void visita(const Nodo& n, Genere g, Fabbisogno& f) {
    auto figli = [&](Genere h) {
        for (const auto& c : n.figli) visita(*c, h, f);
    };
    switch (n.tipo) {
    case TipoNodo::Campo: f.campo(n.nome, n.campo, g); return;
    case TipoNodo::Variabile: Fabbisogno::aggiungi(f.variabili, n.nome, g); return;
    case TipoNodo::Aggregato: figli(Genere::Numero); return;
    case TipoNodo::Unario: figli(n.operatore == u"NOT" ? Genere::Vero : Genere::Numero); return;
    case TipoNodo::Se:
        visita(*n.figli[0], Genere::Vero, f);
        visita(*n.figli[1], g, f);
        visita(*n.figli[2], g, f);
        return;
    case TipoNodo::Binario: {
        const QString& op = n.operatore;
        const Genere a = genereCostante(*n.figli[0]), b = genereCostante(*n.figli[1]);
        if (op == u"AND" || op == u"OR") figli(Genere::Vero);
        else if (op == u"+" && (a == Genere::Testo || b == Genere::Testo)) figli(Genere::Testo);   // joins texts
        else if (QStringLiteral("+-*/").contains(op)) figli(Genere::Numero);
        else figli(std::max({a, b, Genere::Testo}));   // a comparison: like what it is compared with
        return;
    }
    default: return;
    }
}

void visitaTesto(const QString& testo, Genere g, Fabbisogno& f) {
    const TestoCompilato t(testo);
    for (const Nodo* n : t.alberi()) visita(*n, g, f);
}

// A group condition or a picture field may be a bare expression.
void visitaEspressione(const QString& testo, Genere g, Fabbisogno& f) {
    visitaTesto(testo.contains(u'[') ? testo : u'[' + testo + u']', g, f);
}

// What the values of a text object must be for its display format.
Genere genereDelFormato(const QString& formato) {
    if (formato.isEmpty()) return Genere::Testo;
    if (formato.compare(u"currency", Qt::CaseInsensitive) == 0 || formato.contains(u'0') || formato.contains(u'#'))
        return Genere::Numero;
    return formato.contains(u'H') ? Genere::DataOra : Genere::Data;
}

// Every dataset, field and variable the engine binds when it lays the template out.
Fabbisogno fabbisogno(const Modello& m) {
    Fabbisogno f;
    struct Legame {
        QString master, campoMaster, dettaglio, campoDettaglio;
    };
    std::vector<Legame> legami;
    for (const Pagina& p : m.pagine) {
        const Banda* master = nullptr;
        for (const Banda& b : p.bande) {
            if (!b.dataset.isEmpty()) f.insieme(b.dataset);
            if (b.tipo == TipoBanda::DatiMaster) master = &b;
            if (b.tipo == TipoBanda::DatiDettaglio && master && !b.campoMaster.isEmpty() && !b.campoDettaglio.isEmpty())
                legami.push_back({master->dataset, b.campoMaster, b.dataset, b.campoDettaglio});
            if (b.tipo == TipoBanda::IntestazioneGruppo && !b.condizione.trimmed().isEmpty())
                visitaEspressione(b.condizione, Genere::Testo, f);
            for (const Oggetto& o : b.oggetti) {
                if (!o.visibile) continue;
                if (o.tipo == TipoOggetto::Testo) visitaTesto(o.testo, genereDelFormato(o.formato), f);
                if (o.tipo == TipoOggetto::CodiceABarre) visitaTesto(o.testo, Genere::Codice, f);
                if (o.tipo == TipoOggetto::Immagine && !o.campo.trimmed().isEmpty())
                    visitaEspressione(o.campo, Genere::Immagine, f);
            }
        }
    }
    // Each master row meets the detail row of the same position.
    for (const Legame& l : legami) {
        Colonna& cm = f.campo(l.master, l.campoMaster, Genere::Testo);
        Colonna& cd = f.campo(l.dettaglio, l.campoDettaglio, cm.genere);
        cm.genere = cd.genere;
        cd.origine = cm.nome;
    }
    return f;
}

// The value of a name in a row (0-based): a function of the two alone.
QVariant valore(Genere g, const QString& nome, int riga) {
    switch (g) {
    case Genere::Vero: return riga % 2 == 0;
    case Genere::Testo: return QStringLiteral("%1 %2").arg(nome).arg(riga + 1);
    case Genere::Codice:   // what every symbology encodes
        return nome.toUpper().remove(QRegularExpression(QStringLiteral("[^A-Z0-9]"))) + QString::number(riga + 1);
    case Genere::Data: return QDate(2001, 2, 3 + riga % 20);
    case Genere::DataOra: return QDateTime(QDate(2001, 2, 3 + riga % 20), QTime(8 + riga % 10, 30));
    case Genere::Numero: return QVariant::fromValue(Decimal(QString::number(riga + 1) + QStringLiteral("234.5678")));
    case Genere::Immagine: return {};
    }
    return {};
}

unsigned oid(Genere g) {
    switch (g) {
    case Genere::Vero: return 16;
    case Genere::Data: return 1082;
    case Genere::DataOra: return 1114;
    case Genere::Numero: return 1700;
    case Genere::Immagine: return 17;
    default: return 25;
    }
}

RowSet righe(const Dataset& d, int quante) {
    std::vector<RowSet::Colonna> colonne;
    for (const Colonna& c : d.campi) colonne.push_back({c.nome, oid(c.genere)});
    RowSet rs(std::move(colonne));
    for (int r = 0; r < quante; ++r) {
        rs.appendRow();
        int i = 0;
        for (const Colonna& c : d.campi) rs.setValue(r, i++, valore(c.genere, c.origine, r));
    }
    rs.commitUpdates();
    return rs;
}

// --- The first sheet as text ----------------------------------------------------------

// The sheet count, then the texts and barcode data of the first sheet in
// drawing order, one item a line; today's date and the time read as placeholders.
QString primoFoglio(const KvaReport& r, const QList<QDate>& oggi) {
    QStringList linee{QStringLiteral("fogli: %1").arg(r.PaginePreparate())};
    if (r.PaginePreparate() > 0)
        for (const auto& e : r.PagineDelDocumento().front().elementi) {
            QString t = e.testo;
            t.replace(u'\n', QStringLiteral("\\n"));
            if (e.tipo == impaginazione::TipoElemento::Testo) linee << t;
            if (e.tipo == impaginazione::TipoElemento::CodiceABarre) linee << u'<' + e.oggetto->simbologia + QStringLiteral("> ") + t;
        }
    QString testo = linee.join(u'\n') + u'\n';
    for (const QDate& d : oggi) testo.replace(d.toString(QStringLiteral("dd/MM/yyyy")), QStringLiteral("{DATA}"));
    static const QRegularExpression ora(QStringLiteral("\\b\\d\\d:\\d\\d:\\d\\d\\b"));
    return testo.replace(ora, QStringLiteral("{ORA}"));
}

// A line diff: "  " both, "- " expected only, "+ " laid out only.
QString differenze(const QStringList& a, const QStringList& b) {
    const size_t n = size_t(a.size()), m = size_t(b.size());
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    QStringList d;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            d << QStringLiteral("  ") + a[i++];
            ++j;
        } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
            d << QStringLiteral("- ") + a[i++];
        } else {
            d << QStringLiteral("+ ") + b[j++];
        }
    }
    return d.join(u'\n');
}

bool aggiornaAttese() { return qEnvironmentVariableIntValue("KVA_AGGIORNA_ATTESE") == 1; }

QString leggi(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ModelliSpediti : public ::testing::TestWithParam<std::string> {};

TEST_P(ModelliSpediti, PrimoFoglioComeAtteso) {
    const QString nome = QString::fromStdString(GetParam());
    const QString testoModello = leggi(cartellaModelli() + u'/' + nome + QStringLiteral(".fr3"));
    ASSERT_FALSE(testoModello.isEmpty());
    KvaReport report;
    report.CaricaDaTesto(testoModello);
    const Fabbisogno f = fabbisogno(report.ModelloCaricato());
    std::vector<RowSet> insiemi;
    insiemi.reserve(size_t(f.dataset.size()));
    for (const Dataset& d : f.dataset) {
        insiemi.push_back(righe(d, righeDi(nome)));
        report.ImpostaDataset(d.nome, &insiemi.back());
    }
    for (const Colonna& v : f.variabili) report.ImpostaVariabile(v.nome, valore(v.genere, v.nome, 0));

    QList<QDate> oggi{QDate::currentDate()};
    try {
        report.Prepara();
    } catch (const EKvaError& e) {
        FAIL() << qPrintable(e.messaggio());
    }
    oggi << QDate::currentDate();   // a run across midnight
    const QString effettivo = primoFoglio(report, oggi);

    const QString file = cartellaAttese() + u'/' + nome + QStringLiteral(".txt");
    if (aggiornaAttese()) {
        QDir().mkpath(cartellaAttese());
        QFile uscita(file);
        ASSERT_TRUE(uscita.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(file);
        uscita.write(effettivo.toUtf8());
        return;
    }
    const QString atteso = leggi(file);
    ASSERT_FALSE(atteso.isEmpty()) << "manca " << qPrintable(file);
    EXPECT_TRUE(atteso == effettivo) << "- atteso, + impaginato ora:\n"
                                     << qPrintable(differenze(atteso.split(u'\n'), effettivo.split(u'\n')));
}

INSTANTIATE_TEST_SUITE_P(Reports, ModelliSpediti, ::testing::ValuesIn(modelliSpediti()),
                         [](const auto& info) { return info.param; });

// A template added without its expectation, or an expectation left behind
// by a template removed, would escape the comparison above.
TEST(ModelliSpeditiAttese, UnaPerOgniModello) {
    if (aggiornaAttese()) GTEST_SKIP() << "attese in scrittura";
    const QStringList modelli = nomiIn(cartellaModelli(), QStringLiteral("fr3"));
    const QStringList attese = nomiIn(cartellaAttese(), QStringLiteral("txt"));
    ASSERT_FALSE(modelli.isEmpty()) << qPrintable(cartellaModelli());
    QStringList senzaAttesa, senzaModello;
    for (const QString& m : modelli)
        if (!attese.contains(m)) senzaAttesa << m;
    for (const QString& a : attese)
        if (!modelli.contains(a)) senzaModello << a;
    EXPECT_EQ(senzaAttesa.join(u' ').toStdString(), "");
    EXPECT_EQ(senzaModello.join(u' ').toStdString(), "");
}

}  // namespace modelli_spediti
