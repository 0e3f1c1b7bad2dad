/*
 * Lays out a report template on sheets by running one flow of bands twice, first to measure and
 * count the sheets, then to write the items with the totals known. For each template page, the
 * bands are compiled into expression trees bound by index, grouped into blocks of data and emitted
 * row by row. An emitted band is built as items placed from its own corner, then put at the
 * current height, cut between sheets, or held until its columns are shared out. Expressions read
 * the current rows, line and sheet number from the layout object itself, so these must be set
 * before a band is built.
 */
#include "core/report/ImpaginazioneReport.h"
#include "core/grid/Formati.h"
#include "core/report/DisegnoReport.h"
#include "core/report/EspressioniReport.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include <QDate>
#include <QFile>
#include <algorithm>
#include <numeric>

namespace impaginazione {

namespace {

using namespace modelloreport;
using namespace espressionireport;

// Slack in mm for comparing sums of heights: without it, rounding in a long sum could push a band
// that fits exactly onto the next sheet.
constexpr double Tolleranza = 1e-6;

// Points into the template, which must outlive it; the printed items take over the same pointer.
struct OggettoCompilato {
    const Oggetto* oggetto = nullptr;
    QString descrizione;
    TestoCompilato testo;       // text content, barcode data
    TestoCompilato campo;       // picture column
    QImage immagine;            // picture from the caller or from its file
};

// Links to other bands are indexes into the list of compiled bands, -1 when there is none. The
// flags cover the visible objects alone, since the others are not compiled.
struct BandaCompilata {
    const Banda* banda = nullptr;
    bool visibile = true;
    bool cresce = false;      // holds texts that grow with their content
    bool usaPagina = false;   // a text shows PAGE or TOTALPAGES
    QString descrizione;
    std::vector<OggettoCompilato> oggetti;
    // Without a dataset (-1) a band that leads a block prints once, while a detail band under a
    // master prints nothing.
    int dataset = -1;
    // Both stay -1 when the template names no link; each master row is then followed by all the
    // rows of the detail dataset.
    int colonnaMaster = -1, colonnaDettaglio = -1;
    int master = -1;   // detail bands: the master band they follow
    int piede = -1;    // data bands: their footer band
    int testata = -1;  // detail bands: their header band
    TestoCompilato condizione;
    // These are the accumulators cleared when the band starts a new count, for example a group
    // footer when its group opens.
    std::vector<int> aggregatiPropri;       // aggregates written in this band
    std::vector<int> aggregatiAlimentati;   // aggregates over this data band's rows, fed as they print
    std::vector<int> aggregatiAnticipati;   // master band: aggregates of its own detail rows
};

// An aggregate belongs to two bands: the source decides when a value is added, the owner when the
// count starts again.
struct Aggregato {
    Aggregazione funzione = Aggregazione::Somma;
    std::shared_ptr<const Nodo> argomento;
    int fonte = -1;          // the data band whose rows it aggregates
    int proprietario = -1;   // the band that shows it
    Accumulo accumulo;
};

// One block of data: its group headers (outermost first), the master band,
// its detail bands and the group footers (innermost first).
struct Blocco {
    // Footers beyond the number of headers close no group and print once, at the end of the block.
    std::vector<int> intestazioni, dettagli, piedi;
    // A detail band with no master band before it also leads a block here, and then runs over all
    // its rows.
    int master = -1;
};

// One band as printed, its items placed from the band's top-left corner.
struct BloccoBanda {
    double altezza = 0;
    std::vector<Elemento> elementi;
    bool divisibile = false;   // holds a grown text of several lines
    // Rows laid out in columns wait for their place: the page-footer
    // aggregates they feed are fed when they are placed, and their texts
    // showing the page number are written again on the sheet they reach,
    // from the rows they were built on.
    std::vector<std::pair<int, QVariant>> contributi;
    // Positions in the list of items, paired with pointers into the compiled bands: the items must
    // keep their order until the band is placed, and the bands must not be compiled again before
    // then.
    std::vector<std::pair<size_t, const OggettoCompilato*>> testiPagina;
    std::vector<int> righe;
    int linea = 0, foglio = 0;
};

// Bands waiting to be shared out among columns.
struct Sezione {
    // The waiting bands share this one column layout; a band with another layout closes the
    // section first.
    Colonne colonne;
    std::vector<BloccoBanda> blocchi;
};

// The detail rows of each master row, found once per detail band.
struct RigheDettaglio {
    // Either this index or the plain list below is filled, depending on whether the detail band
    // has a link column.
    QHash<QString, std::vector<int>> perChiave;
    std::vector<int> tutte;
    bool pronte = false;
};

QString nomeAggregazione(Aggregazione f) {
    switch (f) {
    case Aggregazione::Somma: return QStringLiteral("SUM");
    case Aggregazione::Conteggio: return QStringLiteral("COUNT");
    case Aggregazione::Minimo: return QStringLiteral("MIN");
    case Aggregazione::Massimo: return QStringLiteral("MAX");
    case Aggregazione::Media: return QStringLiteral("AVG");
    }
    return {};
}

// A line may be drawn upwards, so its top is the lesser of its two ends and its bottom the
// greater.
double cimaOggetto(const Oggetto& o) { return o.tipo == TipoOggetto::Linea ? std::min(o.y1, o.y2) : o.y; }
double fondoOggetto(const Oggetto& o) { return o.tipo == TipoOggetto::Linea ? std::max(o.y1, o.y2) : o.y + o.h; }

void sposta(Elemento& e, double dx, double dy) {
    // Both shapes move together, because a line item carries its ends as well as the box used to
    // tell where it lies.
    e.rettangolo.translate(dx, dy);
    e.linea.translate(dx, dy);
}

// Lines [da, a) of a grown text as a text of their own, its box from the same top.
Elemento porzioneTesto(const Elemento& e, size_t da, size_t a) {
    // The text must already be laid out and the range must hold at least one line. With line
    // bottoms at 4, 8 and 12, the range [1, 3) subtracts 4 and gives bottoms 4 and 8, so the new
    // box is 8 high.
    const Oggetto& o = *e.oggetto;
    const testoreport::TestoDisposto& d = *e.disposto;
    Elemento p = e;
    p.testo = testoreport::porzione(o, e.testo, d, da, a);
    const double sopra = da == 0 ? 0 : d.righe[da - 1].fondo;
    if (o.html) {
        // An HTML portion is laid out afresh from its own text; for plain text the known lines are
        // reused and only shifted.
        p.disposto = std::make_shared<const testoreport::TestoDisposto>(testoreport::disponi(o, p.testo, o.w));
    } else {
        testoreport::TestoDisposto parte;
        const int inizio = d.righe[da].inizio;
        for (size_t i = da; i < a; ++i) {
            testoreport::RigaTesto r = d.righe[i];
            // Line offsets count from the start of the whole text, while the portion holds its own
            // text from offset 0.
            r.inizio -= inizio;
            r.fine -= inizio;
            r.base -= sopra;
            r.fondo -= sopra;
            parte.righe.push_back(r);
        }
        parte.altezza = parte.righe.back().fondo;
        p.disposto = std::make_shared<const testoreport::TestoDisposto>(std::move(parte));
    }
    // The box follows the lines rather than the template height, so the tests on box bottoms see
    // where the portion really ends.
    p.rettangolo.setHeight(p.disposto->altezza);
    return p;
}

// The number of lines of a grown text that end within `taglio` mm of the band's top.
size_t righeEntro(const Elemento& e, double taglio) {
    // Stops at the first line that passes the cut, which relies on line bottoms going downwards in
    // order. With the text at 10, bottoms at 12, 24, 36 and 48 and a cut at 50, the lines end at
    // 22, 34, 46 and 58, so three fit.
    size_t k = 0;
    const auto& righe = e.disposto->righe;
    while (k < righe.size() && e.rettangolo.top() + righe[k].fondo <= taglio + Tolleranza) ++k;
    return k;
}

// Cuts a band `taglio` mm below its top, between two lines of its grown
// texts: what lies below goes to `resto`, which starts at the highest of
// those line boundaries so everything keeps its distance from the lines
// above it. False when no grown text can be cut there (the band stays whole).
bool dividi(BloccoBanda& b, double taglio, BloccoBanda& resto) {
    // Example: the cut is at 50 and a text has lines ending at 46 and 58. The rest then starts at
    // 46, so the last line lands at 0 and an object at 60 lands at 14, as far below the third line
    // as before.
    double inizioResto = taglio;
    bool possibile = false;
    for (const Elemento& e : b.elementi)
        if (e.disposto && e.rettangolo.top() < taglio && e.rettangolo.bottom() > taglio + Tolleranza) {
            const size_t k = righeEntro(e, taglio);
            // With no line above the cut, or with all of them above it, there is no boundary to
            // cut at in this text; it goes to the rest whole.
            if (k == 0 || k == e.disposto->righe.size()) continue;
            possibile = true;
            inizioResto = std::min(inizioResto, e.rettangolo.top() + e.disposto->righe[k - 1].fondo);
        }
    if (!possibile) return false;
    BloccoBanda primo;
    // The first part takes up the space to the cut, although its last line may end a little
    // higher.
    primo.altezza = taglio;
    resto = BloccoBanda{};
    resto.altezza = b.altezza - inizioResto;
    for (Elemento& e : b.elementi) {
        // Moving the items out is possible here because the function has already passed its last
        // point of failure; before it, the band is left untouched.
        if (e.rettangolo.bottom() <= taglio + Tolleranza) {
            primo.elementi.push_back(std::move(e));
            continue;
        }
        const double cima = e.rettangolo.top();
        if (e.disposto && cima < taglio) {
            const size_t k = righeEntro(e, taglio), n = e.disposto->righe.size();
            if (k > 0 && k < n) {
                primo.elementi.push_back(porzioneTesto(e, 0, k));
                Elemento sotto = porzioneTesto(e, k, n);
                // The lower portion still has the top of the whole text, so it moves down by the
                // lines left behind and up by the start of the rest. Texts cut at a lower boundary
                // than the highest one keep that difference.
                sposta(sotto, 0, e.disposto->righe[k - 1].fondo - inizioResto);
                resto.elementi.push_back(std::move(sotto));
                continue;
            }
        }
        // Whole on the next sheet, in its place (from the top when it was cut).
        sposta(e, 0, -std::min(cima, inizioResto));
        resto.elementi.push_back(std::move(e));
    }
    // An object moved whole to the top can reach lower than the height computed above, so the rest
    // is stretched to hold it. A rest with several lines can be cut again on the following sheet.
    for (const Elemento& e : resto.elementi) {
        resto.altezza = std::max(resto.altezza, e.rettangolo.bottom());
        resto.divisibile = resto.divisibile || (e.disposto && e.disposto->righe.size() > 1);
    }
    b = std::move(primo);
    return true;
}

// Rows of a detail dataset by the value of their link column, so each master
// row finds its detail rows without scanning them all. Values are keyed by
// their typed meaning: 1 and 1.0 meet.
QString chiaveValore(const QVariant& v) {
    // The leading letter keeps the kinds of value apart, so a text does not meet a date that is
    // written the same way. Numbers are normalized first, which gives one key to equal amounts
    // with different trailing zeros.
    if (v.isNull()) return QStringLiteral("n");
    Decimal d;
    if (formati::comeDecimal(v, d)) return QStringLiteral("d") + d.normalized().toString();
    if (v.metaType().id() == QMetaType::QDate) return QStringLiteral("t") + v.toDate().toString(Qt::ISODate);
    return QStringLiteral("s") + Campo(v).asString();
}

// It serves both sides of the expressions: as resolver it hands out indexes while a page is
// compiled, as context it answers by those indexes while bands are built. One object makes one
// pass, since sheets and numbering pile up in it.
class Impaginatore : public Contesto, public Risolutore {
public:
    // `totali`: for each sheet the number of sheets of its numbering, from
    // a first pass; without them the pass only measures.
    Impaginatore(const Alimentazione& a, const Sostituzioni& s, const std::vector<int>* totali,
                 testoreport::Disposizioni& disposizioni)
        : alimentazione_(a), sostituzioni_(s), totali_(totali), soloConteggio_(!totali), disposizioni_(disposizioni) {
        // Names are looked up in lower case, so the caller's keys must be in lower case already;
        // the same holds for the datasets.
        for (auto it = a.variabili.begin(); it != a.variabili.end(); ++it) {
            indiceVariabili_.insert(it.key(), int(variabili_.size()));
            variabili_.push_back(it.value());
        }
    }

    std::vector<PaginaPreparata> esegui(const Modello& m) {
        for (size_t i = 0; i < m.pagine.size(); ++i) {
            const Pagina& p = m.pagine[i];
            // The caller may show or hide a template page by its position, which wins over the
            // template's own setting. A hidden page is not even compiled, so its errors do not
            // show.
            if (sostituzioni_.pagine.value(int(i), p.visibile)) impagina(p);
        }
        // The sheets are moved out, so this can run once per object; the numbering list stays
        // behind for the totals.
        return std::move(pagine_);
    }

    // For each sheet laid out, the number of sheets its page numbering counts.
    std::vector<int> totaliPerFoglio() const {
        // Sheets with the same starting count form one numbering. With starts 0, 0, 0, 3, 3 the
        // result is 3, 3, 3, 2, 2.
        std::vector<int> totali(serie_.size());
        for (size_t i = 0; i < serie_.size();) {
            size_t j = i;
            while (j < serie_.size() && serie_[j] == serie_[i]) ++j;
            std::fill(totali.begin() + qsizetype(i), totali.begin() + qsizetype(j), int(j - i));
            i = j;
        }
        return totali;
    }

    // Contesto.
    QVariant campo(int ds, int colonna) const override {
        // A row outside the dataset reads as NULL, which is what an empty dataset gives, as its
        // current row is 0 while it has none.
        const int r = righe_[size_t(ds)];
        const RowSet* rs = dataset_[size_t(ds)];
        if (r < 0 || r >= rs->rowCount()) return {};
        return rs->value(r, colonna);
    }
    QVariant variabile(int indice) const override { return variabili_[size_t(indice)]; }
    QVariant aggregato(int indice) const override {
        const Aggregato& a = aggregati_[size_t(indice)];
        return risultato(a.funzione, a.accumulo);
    }
    // If three sheets came before this numbering began, the fourth sheet gives 4 - 3 = 1.
    int pagina() const override { return numero_ - inizioSerie_; }
    int totalePagine() const override {
        // Sheets count from 1, the list from 0. The measuring pass has no list and answers 0.
        return totali_ && numero_ >= 1 && size_t(numero_) <= totali_->size() ? (*totali_)[size_t(numero_ - 1)] : 0;
    }
    int linea() const override { return linea_; }

    // Risolutore.
    int dataset(const QString& nome) override {
        const QString chiave = nome.toLower();
        // A dataset keeps its index for the whole pass, across template pages, so bands that name
        // it share one current row.
        if (auto it = indiceDataset_.constFind(chiave); it != indiceDataset_.cend()) return it.value();
        const RowSet* rs = alimentazione_.dataset.value(chiave);
        if (!rs) throw EKvaError(QStringLiteral("Dataset sconosciuto \"%1\"").arg(nome));
        indiceDataset_.insert(chiave, int(dataset_.size()));
        dataset_.push_back(rs);
        // Starting at row 0 lets titles and page headers show the first row before any data band
        // has run.
        righe_.push_back(0);
        return int(dataset_.size()) - 1;
    }
    int colonna(int ds, const QString& nomeDataset, const QString& campo) override {
        const int c = dataset_[size_t(ds)]->indexOf(campo);
        if (c < 0) throw EKvaError(QStringLiteral("Campo sconosciuto \"%1\" del dataset \"%2\"").arg(campo, nomeDataset));
        return c;
    }
    int variabile(const QString& nome) override {
        const auto it = indiceVariabili_.constFind(nome.toLower());
        if (it == indiceVariabili_.cend()) throw EKvaError(QStringLiteral("Variabile sconosciuta \"%1\"").arg(nome));
        return it.value();
    }
    int aggregato(Aggregazione funzione, const std::shared_ptr<const Nodo>& argomento) override {
        // The source is the first data band, in template order, on the first dataset the argument
        // reads; other datasets in the argument are read at whatever row they stand on. An
        // argument that reads none counts the rows of the first master band.
        std::vector<int> usati;
        datasetUsati(*argomento, usati);
        int fonte = -1;
        for (size_t b = 0; b < bande_.size() && fonte < 0; ++b) {
            const BandaCompilata& bc = bande_[b];
            if (!dati(bc.banda->tipo)) continue;
            if (usati.empty() ? bc.banda->tipo == TipoBanda::DatiMaster : bc.dataset == usati.front()) fonte = int(b);
        }
        if (fonte < 0)
            throw EKvaError(QStringLiteral("%1 senza una banda dati che la alimenti").arg(nomeAggregazione(funzione)));
        const int indice = int(aggregati_.size());
        aggregati_.push_back(Aggregato{funzione, argomento, fonte, bandaInCompilazione_, {}});
        // The owner is the band being compiled at this moment, so that index must be set before
        // any text of the band is bound.
        BandaCompilata& proprietario = bande_[size_t(bandaInCompilazione_)];
        proprietario.aggregatiPropri.push_back(indice);
        // A master band totals its own detail rows before they print.
        if (bande_[size_t(fonte)].master == bandaInCompilazione_) proprietario.aggregatiAnticipati.push_back(indice);
        else bande_[size_t(fonte)].aggregatiAlimentati.push_back(indice);
        return indice;
    }

private:
    static bool dati(TipoBanda t) { return t == TipoBanda::DatiMaster || t == TipoBanda::DatiDettaglio; }

    bool visibile(const QString& nome, bool predefinito) const {
        // An object without a name cannot be addressed by the caller and keeps the template's
        // setting.
        if (nome.isEmpty()) return predefinito;
        return sostituzioni_.visibilita.value(Sostituzioni::chiave(nome), predefinito);
    }

    // --- Compiling one template page -------------------------------------------------

    void compila(const Pagina& p) {
        bande_.clear();
        aggregati_.clear();
        // The list reaches its full size in this loop and does not grow afterwards, so the
        // pointers and references taken into it later stay valid until the next page is compiled.
        bande_.reserve(p.bande.size());
        for (const Banda& b : p.bande) {
            BandaCompilata bc;
            bc.banda = &b;
            bc.visibile = visibile(b.nome, b.visibile);
            bc.descrizione = QStringLiteral("nella banda \"%1\"").arg(b.nome.isEmpty() ? nomeTipoBanda(b.tipo) : b.nome);
            bande_.push_back(std::move(bc));
        }
        // Data bands first: an aggregate anywhere may name any of them.
        int master = -1;
        for (size_t b = 0; b < bande_.size(); ++b) {
            BandaCompilata& bc = bande_[b];
            if (bc.banda->tipo == TipoBanda::DatiMaster) master = int(b);
            else if (bc.banda->tipo == TipoBanda::DatiDettaglio) bc.master = master;
            // A detail band is tied to the nearest master band above it. The master's dataset is
            // bound by then, because the bands are visited in template order.
            if (dati(bc.banda->tipo)) compilaDati(bc, master >= 0 ? &bande_[size_t(master)] : nullptr);
        }
        // One growing text anywhere on the page makes the measuring pass compute the aggregates of
        // all its bands, since that text may show any of them and its height depends on the value.
        conTestiCheCrescono_ = false;
        for (size_t b = 0; b < bande_.size(); ++b) {
            bandaInCompilazione_ = int(b);
            compilaBanda(bande_[b]);
            conTestiCheCrescono_ = conTestiCheCrescono_ || bande_[b].cresce;
        }
    }

    // Values matter to the measuring pass only where a text grows with them.
    bool calcolaValori() const { return !soloConteggio_ || conTestiCheCrescono_; }

    template <typename F>
    void conContesto(const QString& descrizione, F&& f) {
        // Adds the place to the reason of an error, so the user reads which band or object of the
        // template caused it. Calls should not be nested, or the message would carry two places.
        try {
            f();
        } catch (const EKvaError& e) {
            throw EKvaError(e.messaggio() + u' ' + descrizione);
        }
    }

    TestoCompilato compilaTesto(const QString& testo, const QString& descrizione) {
        TestoCompilato t;
        // A malformed expression gets a message of its own, while an unknown name met in binding
        // keeps its reason with the place added after it.
        try {
            t = TestoCompilato(testo);
        } catch (const EKvaError& e) {
            throw EKvaError(QStringLiteral("Espressione non valida %1: %2").arg(descrizione, e.messaggio()));
        }
        conContesto(descrizione, [&] { t.risolvi(*this); });
        return t;
    }

    void compilaDati(BandaCompilata& bc, const BandaCompilata* master) {
        const Banda& b = *bc.banda;
        conContesto(bc.descrizione, [&] {
            if (!b.dataset.isEmpty()) bc.dataset = dataset(b.dataset);
            // The link needs both field names; with one missing the band counts as not linked and
            // its columns stay -1.
            if (b.tipo != TipoBanda::DatiDettaglio || b.campoMaster.isEmpty() || b.campoDettaglio.isEmpty()) return;
            if (!master || master->dataset < 0 || bc.dataset < 0)
                throw EKvaError(QStringLiteral("Legame master/dettaglio senza dataset"));
            bc.colonnaMaster = colonna(master->dataset, master->banda->dataset, b.campoMaster);
            bc.colonnaDettaglio = colonna(bc.dataset, b.dataset, b.campoDettaglio);
        });
    }

    void compilaBanda(BandaCompilata& bc) {
        const Banda& b = *bc.banda;
        if (b.tipo == TipoBanda::IntestazioneGruppo && !b.condizione.trimmed().isEmpty()) {
            // A group condition may be written bare: A.B is read as [A.B]. Without the brackets it
            // would be plain text, the same on every row, and the group would not break.
            const QString c = b.condizione.contains(u'[') ? b.condizione : u'[' + b.condizione + u']';
            bc.condizione = compilaTesto(c, bc.descrizione);
        }
        for (size_t i = 0; i < b.oggetti.size(); ++i) {
            const Oggetto& o = b.oggetti[i];
            // Hidden objects are left out here, so their expressions are not checked and create no
            // aggregates. A hidden band is still compiled, because its rows can feed the totals of
            // others.
            if (!visibile(o.nome, o.visibile)) continue;
            OggettoCompilato oc;
            oc.oggetto = &o;
            oc.descrizione = descrizioneOggetto(o, int(i), b);
            compilaOggetto(oc);
            bc.cresce = bc.cresce || (o.tipo == TipoOggetto::Testo && o.cresce);
            // Has to follow the compilation of the object, which fills in the text examined here.
            bc.usaPagina = bc.usaPagina || oc.testo.usaPagina();
            bc.oggetti.push_back(std::move(oc));
        }
    }

    void compilaOggetto(OggettoCompilato& oc) {
        const Oggetto& o = *oc.oggetto;
        const QString chiave = Sostituzioni::chiave(o.nome);
        switch (o.tipo) {
        case TipoOggetto::Testo:
        case TipoOggetto::CodiceABarre: {
            // A text supplied by the caller takes the place of the template's and is compiled in
            // the same way, so brackets in it are expressions too.
            const auto it = o.nome.isEmpty() ? sostituzioni_.testi.cend() : sostituzioni_.testi.constFind(chiave);
            oc.testo = compilaTesto(it != sostituzioni_.testi.cend() ? it.value() : o.testo, oc.descrizione);
            break;
        }
        case TipoOggetto::Immagine:
            // The picture comes from the first source present: the caller's, then the dataset
            // column, then the file. The file is not loaded while measuring, since a picture does
            // not change the height of a band.
            if (!o.nome.isEmpty() && sostituzioni_.immagini.contains(chiave)) {
                oc.immagine = sostituzioni_.immagini.value(chiave);
            } else if (!o.campo.trimmed().isEmpty()) {
                const QString c = o.campo.contains(u'[') ? o.campo : u'[' + o.campo + u']';
                oc.campo = compilaTesto(c, oc.descrizione);
            } else if (!o.file.isEmpty() && !soloConteggio_) {
                oc.immagine.load(o.file);
            }
            break;
        default:
            break;
        }
    }

    // --- The flow of bands -------------------------------------------------------------

    void impagina(const Pagina& p) {
        pagina_ = &p;
        compila(p);
        std::vector<int> titoli, intestazioni, piedi, riepiloghi;
        std::vector<Blocco> blocchi;
        // Group headers wait here for the data band they precede, which takes them all and leaves
        // the list empty for the next block.
        std::vector<int> gruppiInAttesa;
        int testataInAttesa = -1;
        for (size_t i = 0; i < bande_.size(); ++i) {
            const int b = int(i);
            switch (bande_[i].banda->tipo) {
            case TipoBanda::Titolo: titoli.push_back(b); break;
            case TipoBanda::IntestazionePagina: intestazioni.push_back(b); break;
            case TipoBanda::PiedePagina: piedi.push_back(b); break;
            case TipoBanda::Riepilogo: riepiloghi.push_back(b); break;
            case TipoBanda::IntestazioneGruppo: gruppiInAttesa.push_back(b); break;
            case TipoBanda::DatiMaster:
                blocchi.push_back(Blocco{std::exchange(gruppiInAttesa, {}), {}, {}, b});
                break;
            case TipoBanda::DatiDettaglio:
                if (blocchi.empty()) blocchi.push_back(Blocco{std::exchange(gruppiInAttesa, {}), {}, {}, b});
                else blocchi.back().dettagli.push_back(b);
                bande_[i].testata = std::exchange(testataInAttesa, -1);
                break;
            // The header waits for the next detail band; a second one met before that takes its
            // place.
            case TipoBanda::IntestazioneDati: testataInAttesa = b; break;
            case TipoBanda::PiedeGruppo:
                if (!blocchi.empty()) blocchi.back().piedi.push_back(b);
                break;
            case TipoBanda::PiedeDati:
                if (!blocchi.empty()) assegnaPiede(blocchi.back(), b);
                break;
            }
        }
        intestazioni_ = intestazioni;
        piedi_ = piedi;
        // The room for the page footers is set aside before the first sheet opens, from the
        // heights in the template and without the hidden bands.
        altezzaPiedi_ = 0;
        for (int b : piedi)
            if (bande_[size_t(b)].visibile) altezzaPiedi_ += bande_[size_t(b)].banda->altezza;
        yDopoIntestazioni_ = p.margineAlto;
        for (int b : intestazioni)
            if (bande_[size_t(b)].visibile) yDopoIntestazioni_ += bande_[size_t(b)].banda->altezza;
        // Cleared for each template page, because stored bands refer to the compiled bands of the
        // page before.
        ripetute_.clear();
        sezione_ = {};

        // On the first sheet the titles come above the page headers; later sheets get the page
        // headers without the titles.
        nuovaPagina();
        for (int b : titoli) piazza(b);
        for (int b : intestazioni_) piazza(b);
        for (const Blocco& blocco : blocchi) eseguiBlocco(blocco);
        for (int b : riepiloghi) emetti(b);
        // Rows still waiting for their columns must be placed before the sheet closes: they feed
        // the page footer's totals and may open further sheets.
        chiudiSezione();
        chiudiPagina();
    }

    // A footer belongs to the nearest data band above it that has none yet.
    void assegnaPiede(const Blocco& blocco, int piede) {
        // Looks from the last detail band back to the first, then at the band that leads the
        // block. If all have a footer already, this one is dropped.
        for (auto it = blocco.dettagli.rbegin(); it != blocco.dettagli.rend(); ++it)
            if (bande_[size_t(*it)].piede < 0) {
                bande_[size_t(*it)].piede = piede;
                return;
            }
        if (bande_[size_t(blocco.master)].piede < 0) bande_[size_t(blocco.master)].piede = piede;
    }

    void nuovaPagina() {
        PaginaPreparata pp;
        pp.dimensione = QSizeF(pagina_->larghezzaFoglio(), pagina_->altezzaFoglio());
        // Sheets of one template hold about as many items as the one before.
        if (!soloConteggio_ && !pagine_.empty()) pp.elementi.reserve(pagine_.back().elementi.size());
        pagine_.push_back(std::move(pp));
        // Counted before any band is placed, so the bands of the new sheet read their own page
        // number.
        ++numero_;
        serie_.push_back(inizioSerie_);
        y_ = pagina_->margineAlto;
        // The lowest point the flow of data may reach: below it lie the page footers and the
        // bottom margin.
        limite_ = pagina_->altezzaFoglio() - pagina_->margineBasso - altezzaPiedi_;
        conContenuto_ = false;
        // The totals in the page footers cover one sheet. They can be cleared here because the
        // footers of the sheet before are already written.
        for (int b : piedi_) azzera(b);
    }

    // The sheet in the flow of data: page headers, then the headers of the
    // groups that repeat on every sheet.
    void nuovoFoglio(bool nuovaNumerazione = false) {
        // The old sheet closes first, while the page number and the footer totals are still its
        // own.
        chiudiPagina();
        // Must come before the new sheet is counted: with four sheets laid out the numbering
        // starts after 4, and the fifth sheet reads 5 - 4 = 1.
        if (nuovaNumerazione) inizioSerie_ = numero_;
        nuovaPagina();
        for (int b : intestazioni_) piazza(b);
        for (const auto& [livello, intestazione] : ripetute_) {
            // A copy is placed because placing moves the items away, and the same header is needed
            // again on the following sheets.
            BloccoBanda copia = intestazione;
            metti(std::move(copia), pagina_->margineSinistro, y_);
            y_ += intestazione.altezza;
        }
        // Includes the repeated group headers, so a band is measured against the room that a fresh
        // sheet really offers it.
        yDopoIntestazioni_ = y_;
    }

    void chiudiPagina() {
        y_ = limite_;
        for (int b : piedi_) piazza(b);
    }

    void azzera(int banda) {
        // Callers pass the footer index as it is, so -1 for a missing footer is accepted.
        if (banda < 0) return;
        for (int s : bande_[size_t(banda)].aggregatiPropri) aggregati_[size_t(s)].accumulo = {};
    }

    // Title, page header and footer: where the flow stands, never moved.
    void piazza(int indice) {
        const BandaCompilata& bc = bande_[size_t(indice)];
        if (!bc.visibile) return;
        BloccoBanda b = costruisci(bc);
        const double altezza = b.altezza;
        // Does not mark the sheet as having content, so a sheet with titles and headers alone
        // still counts as empty for the flow of data.
        metti(std::move(b), pagina_->margineSinistro, y_);
        y_ += altezza;
    }

    Colonne colonneDi(const BandaCompilata& bc) const {
        switch (bc.banda->tipo) {
        case TipoBanda::Titolo:
        case TipoBanda::IntestazionePagina:
        case TipoBanda::PiedePagina:
        case TipoBanda::Riepilogo: return {};
        default: break;
        }
        // The default layout has a single column, so a full-width band interrupts the columns
        // around it. Otherwise the band's own columns come before those of the page.
        if (bc.banda->interaLarghezza) return {};
        return bc.banda->colonne.numero > 1 ? bc.banda->colonne : pagina_->colonne;
    }

    bool entra(double altezza) const { return y_ + altezza <= limite_ + Tolleranza; }

    // A band in the flow: in columns it waits for the rest of its section;
    // otherwise on a new sheet when it does not fit (unless the sheet holds
    // nothing but its headers), split between sheets when it is taller
    // than a whole one.
    void emetti(int indice) {
        // Reset before the test for visibility: a hidden band feeds its totals too, and its values
        // must not be attached to the waiting block of an earlier row.
        ultimaInSezione_ = false;
        const BandaCompilata& bc = bande_[size_t(indice)];
        if (!bc.visibile) return;
        const Colonne colonne = colonneDi(bc);
        // What waits in the old layout is placed first, so bands keep their order down the sheet
        // when the columns change.
        if (!(colonne == sezione_.colonne)) chiudiSezione();
        sezione_.colonne = colonne;
        if (colonne.numero > 1) {
            BloccoBanda& b = sezione_.blocchi.emplace_back(costruisci(bc));
            if (!b.testiPagina.empty()) {
                // The row positions are copied for bands that show the page number, the others do
                // not need them. By the time the columns are shared out, the current rows will
                // have moved on.
                b.righe = righe_;
                b.linea = linea_;
                b.foglio = numero_;
            }
            ultimaInSezione_ = true;
            return;
        }
        BloccoBanda blocco = costruisci(bc);
        // With 200 mm of room on a fresh sheet, a growing text band of 250 starts right here and
        // is cut, as a new sheet would not hold it either. One of 150 that does not fit moves
        // whole to the next sheet.
        const bool piuAltaDelFoglio = blocco.altezza > limite_ - yDopoIntestazioni_ + Tolleranza;
        if (!entra(blocco.altezza) && conContenuto_ && !(piuAltaDelFoglio && blocco.divisibile)) {
            nuovoFoglio();
            // On the new sheet the page number is another one, and with it the text and perhaps
            // the height of the band.
            if (bc.usaPagina) blocco = costruisci(bc);
        }
        colloca(std::move(blocco));
    }

    void colloca(BloccoBanda blocco) {
        // After each cut the rest is tried on a fresh sheet, and cut again for as long as it does
        // not fit. When no cut is possible, one new sheet is tried before the band is drawn past
        // the limit.
        while (!entra(blocco.altezza) && blocco.divisibile) {
            BloccoBanda resto;
            if (!dividi(blocco, limite_ - y_, resto)) {
                if (!conContenuto_) break;   // not even a line fits on an empty sheet
                nuovoFoglio();
                continue;
            }
            metti(std::move(blocco), pagina_->margineSinistro, y_);
            nuovoFoglio();
            blocco = std::move(resto);
        }
        // Read before the band is moved away in the next call.
        const double altezza = blocco.altezza;
        metti(std::move(blocco), pagina_->margineSinistro, y_);
        y_ += altezza;
        conContenuto_ = true;
    }

    void metti(BloccoBanda&& b, double x, double y) {
        // The values feed the totals in the measuring pass too, since a page footer may hold a
        // text that grows with them; the items are needed in the second pass alone.
        for (const auto& [s, valore] : b.contributi) {
            Aggregato& a = aggregati_[size_t(s)];
            accumula(a.funzione, a.accumulo, valore);
        }
        if (soloConteggio_) return;
        if (!b.testiPagina.empty() && b.foglio != numero_) riscriviTestiPagina(b);
        auto& elementi = pagine_.back().elementi;
        for (Elemento& e : b.elementi) {
            // From the band's corner to the place on the sheet.
            sposta(e, x, y);
            elementi.push_back(std::move(e));
        }
    }

    void riscriviTestiPagina(BloccoBanda& b) {
        std::swap(righe_, b.righe);
        std::swap(linea_, b.linea);
        for (const auto& [indice, oc] : b.testiPagina) {
            Elemento& e = b.elementi[indice];
            conContesto(oc->descrizione, [&] { e.testo = oc->testo.valuta(*this, oc->oggetto->formato); });
        }
        std::swap(righe_, b.righe);
        std::swap(linea_, b.linea);
    }

    double larghezzaColonna(const Colonne& c) const {
        // Without a width of its own a column gets an equal share: 190 mm with three columns and
        // gaps of 5 give (190 - 10) / 3 = 60.
        if (c.larghezza > 0) return c.larghezza;
        const double utile = pagina_->larghezzaFoglio() - pagina_->margineSinistro - pagina_->margineDestro;
        return std::max(0.0, (utile - c.spaziatura * (c.numero - 1)) / c.numero);
    }

    // How many of blocks [da, ...) fill `colonne` columns `altezza` mm high,
    // each column down before the next.
    static size_t quantiEntrano(const std::vector<BloccoBanda>& blocchi, size_t da, int colonne, double altezza) {
        // Two columns 60 high take four blocks of 25: the third would end at 75, so it opens the
        // second column, and the fifth finds no column left. A block higher than a column ends the
        // count even at the top of one, so the result can be 0.
        int colonna = 0;
        double y = 0;
        size_t i = da;
        for (; i < blocchi.size(); ++i) {
            const double h = blocchi[i].altezza;
            if (y + h > altezza + Tolleranza && y > 0 && colonna + 1 < colonne) {
                ++colonna;
                y = 0;
            }
            if (y + h > altezza + Tolleranza) break;
            y += h;
        }
        return i - da;
    }

    // The lowest column height that holds every block from `da` on, so the
    // last columns of a section come out even; -1 when they need more than `spazio`.
    static double altezzaPareggiata(const std::vector<BloccoBanda>& blocchi, size_t da, int colonne, double spazio) {
        const size_t resto = blocchi.size() - da;
        if (quantiEntrano(blocchi, da, colonne, spazio) < resto) return -1;
        double totale = 0, massimo = 0;
        for (size_t i = da; i < blocchi.size(); ++i) {
            totale += blocchi[i].altezza;
            massimo = std::max(massimo, blocchi[i].altezza);
        }
        // No column can be lower than its highest block, nor than an equal share of the total.
        // Five blocks of 10 in two columns start from 25, which holds four of them; the search
        // then closes in on 30.
        double basso = std::max(massimo, totale / colonne), alto = spazio;
        if (quantiEntrano(blocchi, da, colonne, basso) == resto) return basso;
        // The upper bound is at each step a height known to hold all the blocks, so returning it
        // is right wherever the search stops; the lower one is known to be too small.
        for (int passo = 0; passo < 40 && alto - basso > 0.01; ++passo) {
            const double medio = (basso + alto) / 2;
            (quantiEntrano(blocchi, da, colonne, medio) == resto ? alto : basso) = medio;
        }
        return alto;
    }

    // Shares the waiting bands out among the columns: down the first column
    // to the page footer, then the next, then a new sheet; the columns of
    // the last sheet come out even.
    void chiudiSezione() {
        if (sezione_.blocchi.empty()) return;
        // Taken out first, so the section is already empty while its bands are placed and new
        // sheets are opened.
        std::vector<BloccoBanda> blocchi = std::move(sezione_.blocchi);
        sezione_.blocchi.clear();
        const Colonne c = sezione_.colonne;
        const double passoColonna = larghezzaColonna(c) + c.spaziatura;
        size_t i = 0;
        while (i < blocchi.size()) {
            // Even columns are possible when what is left fits on this sheet; otherwise the
            // columns run down to the footers and the remainder goes on.
            const double pareggiata = altezzaPareggiata(blocchi, i, c.numero, limite_ - y_);
            const double altezza = pareggiata >= 0 ? pareggiata : limite_ - y_;
            size_t n = quantiEntrano(blocchi, i, c.numero, altezza);
            if (n == 0 && !conContenuto_) n = 1;   // taller than an empty sheet: drawn anyway
            int colonna = 0;
            double yc = 0, fondo = 0;
            for (size_t j = i; j < i + n; ++j) {
                const double h = blocchi[j].altezza;
                // Must break columns by the same rule as the count above, or a block would land in
                // a column that was not counted for it.
                if (yc + h > altezza + Tolleranza && yc > 0) {
                    ++colonna;
                    yc = 0;
                }
                metti(std::move(blocchi[j]), pagina_->margineSinistro + colonna * passoColonna, y_ + yc);
                yc += h;
                fondo = std::max(fondo, yc);
            }
            if (n > 0) conContenuto_ = true;
            i += n;
            // Also reached with nothing placed, when the first block does not fit below what the
            // sheet already holds; it is then tried again on an empty sheet.
            if (i < blocchi.size()) nuovoFoglio();
            else y_ += fondo;
        }
    }

    void alimenta(const BandaCompilata& bc) {
        // While measuring, totals matter if a growing text may show them; otherwise evaluating
        // each row would be wasted work.
        if (!calcolaValori()) return;
        for (int s : bc.aggregatiAlimentati) {
            Aggregato& a = aggregati_[size_t(s)];
            conContesto(bc.descrizione, [&] {
                const QVariant v = valuta(*a.argomento, *this);
                // A row waiting in columns may end up on a later sheet, so its value for a page
                // footer travels with the band. Totals of other bands do not depend on the sheet
                // and take the value at once.
                if (ultimaInSezione_ && bande_[size_t(a.proprietario)].banda->tipo == TipoBanda::PiedePagina) {
                    Accumulo prova;
                    accumula(a.funzione, prova, v);   // the error shows now, not when placed
                    sezione_.blocchi.back().contributi.emplace_back(s, v);
                } else {
                    accumula(a.funzione, a.accumulo, v);
                }
            });
        }
    }

    void eseguiBlocco(const Blocco& blocco) {
        const BandaCompilata& master = bande_[size_t(blocco.master)];
        const int ds = master.dataset;
        // A band without a dataset prints as if it had a single row.
        const int n = ds >= 0 ? dataset_[size_t(ds)]->rowCount() : 1;
        const size_t gruppi = blocco.intestazioni.size();
        std::vector<QVariant> valori(gruppi);
        // Belongs to this block, so each detail band is indexed once for all the master rows.
        std::vector<RigheDettaglio> righeDettagli(blocco.dettagli.size());
        azzera(master.piede);
        for (int r = 0; r < n; ++r) {
            if (ds >= 0) righe_[size_t(ds)] = r;
            std::vector<QVariant> nuovi(gruppi);
            for (size_t k = 0; k < gruppi; ++k) nuovi[k] = valoreGruppo(blocco.intestazioni[k]);
            // The first row opens all groups. After that the outermost changed value decides, and
            // the groups inside it break as well: from North/Rome to South/Rome both levels close
            // and open again, though the city is the same.
            size_t rottura = r == 0 ? 0 : gruppi;
            for (size_t k = 0; k < gruppi && rottura == gruppi && r > 0; ++k)
                if (formati::confronta(nuovi[k], valori[k]) != 0) rottura = k;
            if (r > 0 && rottura < gruppi) {
                // The footers of the closing groups must show fields of the last row that belongs
                // to them, so the dataset steps back for a moment.
                if (ds >= 0) righe_[size_t(ds)] = r - 1;
                chiudiGruppi(blocco, rottura);
                if (ds >= 0) righe_[size_t(ds)] = r;
            }
            valori = std::move(nuovi);
            for (size_t k = rottura; k < gruppi; ++k) apriGruppo(blocco, k);
            linea_ = r + 1;
            // Comes before the master band is built, because the band shows the totals of the
            // detail rows that follow it.
            anticipa(blocco, righeDettagli);
            emetti(blocco.master);
            // Fed after the band is placed: if the row opened a new sheet, it counts in the footer
            // of that sheet and not in the one just closed.
            alimenta(master);
            for (size_t d = 0; d < blocco.dettagli.size(); ++d)
                eseguiDettaglio(blocco.dettagli[d], master, righeDettagli[d]);
        }
        // Without rows neither group footers nor the data footer print, as no header was opened.
        if (n == 0) return;
        chiudiGruppi(blocco, 0);
        if (master.piede >= 0) emetti(master.piede);
        for (size_t f = gruppi; f < blocco.piedi.size(); ++f) emetti(blocco.piedi[f]);
    }

    QVariant valoreGruppo(int banda) {
        const BandaCompilata& bc = bande_[size_t(banda)];
        // A condition without expressions is not evaluated and gives the same null for each row.
        if (bc.condizione.costante()) return {};
        QVariant v;
        conContesto(bc.descrizione, [&] { v = bc.condizione.valore(*this); });
        return v;
    }

    // The footer that closes header k: the first footer closes the innermost header.
    static int piedeDi(const Blocco& blocco, size_t k) {
        // With three headers, the innermost (2) gets footer 0 and the outermost (0) footer 2. When
        // the footers are fewer than the headers, the outer groups go without.
        const size_t f = blocco.intestazioni.size() - 1 - k;
        return f < blocco.piedi.size() ? blocco.piedi[f] : -1;
    }

    void apriGruppo(const Blocco& blocco, size_t k) {
        azzera(piedeDi(blocco, k));
        const int indice = blocco.intestazioni[k];
        const BandaCompilata& bc = bande_[size_t(indice)];
        // Has to come before the new sheet below, or the headers of the group that just ended
        // would be repeated on it.
        chiudiRipetute(k);
        if (bc.visibile && (bc.banda->nuovaPagina || bc.banda->azzeraNumeroPagina)) {
            chiudiSezione();
            // A group that asks for a new sheet does not leave an empty one behind when the
            // current sheet has no data yet.
            if (conContenuto_) {
                nuovoFoglio(bc.banda->azzeraNumeroPagina);
            } else if (bc.banda->azzeraNumeroPagina) {
                // The sheet is already counted, so its numbering restarts in place: on the fourth
                // sheet the start becomes 3 and the page reads 1. The entry stored when the sheet
                // opened must change too, since the totals are counted from it.
                inizioSerie_ = numero_ - 1;
                serie_.back() = inizioSerie_;
            }
        }
        emetti(indice);
        // Kept after the header itself is placed, so a sheet opened to make room for it does not
        // show it twice.
        if (bc.visibile && bc.banda->ripetiSuNuovaPagina) ripetute_.emplace_back(k, costruisci(bc));
    }

    void chiudiGruppi(const Blocco& blocco, size_t daGruppo) {
        for (size_t k = blocco.intestazioni.size(); k-- > daGruppo;)
            if (const int piede = piedeDi(blocco, k); piede >= 0) emetti(piede);
        // The headers go on repeating until the footers are out, so a footer that moves to a new
        // sheet still finds its headers above it.
        chiudiRipetute(daGruppo);
    }

    // The headers of groups from `livello` inward stop repeating; rows of
    // theirs still waiting for their columns are laid out first, under them.
    void chiudiRipetute(size_t livello) {
        const auto chiusa = [livello](const auto& r) { return r.first >= livello; };
        // Leaves early when nothing changes, because closing the section without need would break
        // the columns at each group.
        if (std::none_of(ripetute_.begin(), ripetute_.end(), chiusa)) return;
        chiudiSezione();
        std::erase_if(ripetute_, chiusa);
    }

    const std::vector<int>& righeDettaglio(const BandaCompilata& bc, const BandaCompilata& master, RigheDettaglio& r) {
        // One lasting empty list, so a reference can be returned even when there are no rows.
        static const std::vector<int> nessuna;
        const RowSet* rs = dataset_[size_t(bc.dataset)];
        if (!r.pronte) {
            for (int i = 0; i < rs->rowCount(); ++i) {
                if (bc.colonnaMaster < 0) r.tutte.push_back(i);
                else r.perChiave[chiaveValore(rs->value(i, bc.colonnaDettaglio))].push_back(i);
            }
            r.pronte = true;
        }
        if (bc.colonnaMaster < 0) return r.tutte;
        const QVariant chiave = campo(master.dataset, bc.colonnaMaster);
        // A master row with NULL in its link column has no detail rows, even if the detail dataset
        // has NULL in its own.
        if (chiave.isNull()) return nessuna;
        const auto it = r.perChiave.constFind(chiaveValore(chiave));
        return it == r.perChiave.cend() ? nessuna : it.value();
    }

    // The aggregates a master band shows of its own detail rows, computed
    // over those rows before the master row prints.
    void anticipa(const Blocco& blocco, std::vector<RigheDettaglio>& righeDettagli) {
        const BandaCompilata& master = bande_[size_t(blocco.master)];
        if (!calcolaValori()) return;
        for (int s : master.aggregatiAnticipati) {
            Aggregato& a = aggregati_[size_t(s)];
            // Starts again for each master row, as the total covers the detail rows of that row
            // alone.
            a.accumulo = {};
            const auto d = std::find(blocco.dettagli.begin(), blocco.dettagli.end(), a.fonte);
            const BandaCompilata& dettaglio = bande_[size_t(a.fonte)];
            if (d == blocco.dettagli.end() || dettaglio.dataset < 0) continue;
            int& riga = righe_[size_t(dettaglio.dataset)];
            // The detail dataset is walked through its shared current row, which is put back
            // afterwards so the master band reads the same row as before.
            const int prima = riga;
            for (int r : righeDettaglio(dettaglio, master, righeDettagli[size_t(d - blocco.dettagli.begin())])) {
                riga = r;
                conContesto(master.descrizione, [&] { accumula(a.funzione, a.accumulo, valuta(*a.argomento, *this)); });
            }
            riga = prima;
        }
    }

    void eseguiDettaglio(int indice, const BandaCompilata& master, RigheDettaglio& righe) {
        const BandaCompilata& bc = bande_[size_t(indice)];
        if (bc.dataset < 0) return;
        // The footer of a detail band totals the rows under one master row, so it is cleared on
        // each call.
        azzera(bc.piede);
        int numero = 0;
        for (int riga : righeDettaglio(bc, master, righe)) {
            righe_[size_t(bc.dataset)] = riga;
            // The header prints when there is at least one row, and after the first row is set, so
            // its fields can read it.
            if (numero == 0 && bc.testata >= 0) emetti(bc.testata);
            linea_ = ++numero;
            emetti(indice);
            alimenta(bc);
        }
        if (numero > 0 && bc.piede >= 0) emetti(bc.piede);
    }

    // --- Items -------------------------------------------------------------------------

    // The band's items with their final texts, from the band's corner. A
    // text that grows takes the height of its lines and moves down the
    // objects below it; the band grows with them. Measuring needs only the
    // texts that grow.
    BloccoBanda costruisci(const BandaCompilata& bc) {
        BloccoBanda b;
        b.altezza = bc.banda->altezza;
        // Without growing texts the height is that of the template, so the measuring pass needs no
        // items at all.
        if (!bc.cresce) {
            if (soloConteggio_) return b;
            b.elementi.reserve(bc.oggetti.size());
            for (const OggettoCompilato& oc : bc.oggetti) {
                Elemento e;
                if (!elemento(oc, e)) continue;
                if (e.tipo == TipoElemento::Testo && oc.testo.usaPagina()) b.testiPagina.emplace_back(b.elementi.size(), &oc);
                b.elementi.push_back(std::move(e));
            }
            return b;
        }
        const size_t n = bc.oggetti.size();
        std::vector<Elemento> cresciuti(n);
        std::vector<double> crescita(n, 0), discesa(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const OggettoCompilato& oc = bc.oggetti[i];
            const Oggetto& o = *oc.oggetto;
            if (o.tipo != TipoOggetto::Testo || !o.cresce) continue;
            Elemento& e = cresciuti[i];
            elemento(oc, e);
            // Growing texts are laid out in both passes, since the height of the band and so the
            // sheet breaks depend on them.
            e.disposto = disposizioni_.disponi(o, e.testo, o.w);
            // A text shorter than its box does not shrink it.
            crescita[i] = std::max(0.0, e.disposto->altezza - o.h);
            e.rettangolo.setHeight(o.h + crescita[i]);
        }
        std::vector<size_t> ordine(n);
        std::iota(ordine.begin(), ordine.end(), size_t(0));
        // From the top down, so the shift of an object is settled before the objects below it ask
        // for it. Objects at the same height keep their template order.
        std::stable_sort(ordine.begin(), ordine.end(), [&](size_t a, size_t c) {
            return cimaOggetto(*bc.oggetti[a].oggetto) < cimaOggetto(*bc.oggetti[c].oggetto);
        });
        double estensione = 0;
        for (size_t a = 0; a < n; ++a) {
            const size_t i = ordine[a];
            const Oggetto& o = *bc.oggetti[i].oggetto;
            if (o.sposta)
                for (size_t c = 0; c < a; ++c) {
                    const size_t g = ordine[c];
                    // Positions are compared as drawn in the template, before any growth. The
                    // greatest push wins: texts side by side do not add up, while stacked ones do.
                    // If A grows by 10 and B below it by 4, an object below B moves down by 14.
                    if (crescita[g] > 0 && fondoOggetto(*bc.oggetti[g].oggetto) <= cimaOggetto(o) + Tolleranza)
                        discesa[i] = std::max(discesa[i], discesa[g] + crescita[g]);
                }
            estensione = std::max(estensione, discesa[i] + crescita[i]);
        }
        b.altezza += estensione;
        for (size_t i = 0; i < n; ++i) {
            Elemento e;
            if (cresciuti[i].disposto) {
                e = std::move(cresciuti[i]);
                // More than one line is what allows a cut between sheets.
                b.divisibile = b.divisibile || e.disposto->righe.size() > 1;
            } else if (soloConteggio_ || !elemento(bc.oggetti[i], e)) {
                continue;
            } else if (e.tipo == TipoElemento::Testo && bc.oggetti[i].testo.usaPagina()) {
                b.testiPagina.emplace_back(b.elementi.size(), &bc.oggetti[i]);
            }
            sposta(e, 0, discesa[i]);
            b.elementi.push_back(std::move(e));
        }
        return b;
    }

    // Builds the item in its template position; false means there is nothing to draw, as with a
    // missing picture or an empty barcode, and the item is left out.
    bool elemento(const OggettoCompilato& oc, Elemento& e) {
        const Oggetto& o = *oc.oggetto;
        e.oggetto = &o;
        e.nome = o.nome;
        e.rettangolo = QRectF(o.x, o.y, o.w, o.h);
        switch (o.tipo) {
        case TipoOggetto::Testo:
            e.tipo = TipoElemento::Testo;
            conContesto(oc.descrizione, [&] { e.testo = oc.testo.valuta(*this, o.formato); });
            return true;
        case TipoOggetto::Linea:
            e.tipo = TipoElemento::Linea;
            e.linea = QLineF(o.x1, o.y1, o.x2, o.y2);
            // Normalized, so the bottom lies below the top even for a line drawn upwards; the cut
            // between sheets compares those two.
            e.rettangolo = QRectF(e.linea.p1(), e.linea.p2()).normalized();
            return true;
        case TipoOggetto::Rettangolo:
            e.tipo = TipoElemento::Rettangolo;
            return true;
        case TipoOggetto::Immagine:
            e.tipo = TipoElemento::Immagine;
            e.immagine = oc.immagine;
            // The dataset column is read when no picture was found at compile time, once for each
            // row that prints.
            if (e.immagine.isNull() && !oc.campo.costante()) {
                QVariant v;
                conContesto(oc.descrizione, [&] { v = oc.campo.valore(*this); });
                if (!v.isNull()) e.immagine = QImage::fromData(Campo(v).asBytes());
            }
            return !e.immagine.isNull();
        case TipoOggetto::CodiceABarre: {
            e.tipo = TipoElemento::CodiceABarre;
            conContesto(oc.descrizione, [&] { e.testo = oc.testo.valuta(*this, {}); });
            if (e.testo.isEmpty()) return false;
            try {
                // Encoded while the row is current, so content that the symbology refuses is
                // reported with the object it belongs to.
                e.codice = disegnoreport::codificaCodice(o.simbologia, e.testo, o.mostraTesto);
            } catch (const EKvaError& err) {
                throw EKvaError(QStringLiteral("Codice a barre non valido %1: %2").arg(oc.descrizione, err.messaggio()));
            }
            return true;
        }
        }
        return false;
    }

    // Held by reference: the caller's data, substitutions and totals must outlive the layout
    // object.
    const Alimentazione& alimentazione_;
    const Sostituzioni& sostituzioni_;
    const std::vector<int>* const totali_;
    const bool soloConteggio_;
    testoreport::Disposizioni& disposizioni_;

    QHash<QString, int> indiceDataset_;
    // This list and the current rows below grow together, one entry per dataset, and share the
    // same index.
    std::vector<const RowSet*> dataset_;
    std::vector<int> righe_;
    QHash<QString, int> indiceVariabili_;
    std::vector<QVariant> variabili_;

    const Pagina* pagina_ = nullptr;
    std::vector<BandaCompilata> bande_;
    std::vector<Aggregato> aggregati_;
    int bandaInCompilazione_ = -1;
    bool conTestiCheCrescono_ = false;
    std::vector<int> intestazioni_, piedi_;
    double altezzaPiedi_ = 0;
    std::vector<std::pair<size_t, BloccoBanda>> ripetute_;   // open group headers printed on every sheet
    Sezione sezione_;
    bool ultimaInSezione_ = false;

    std::vector<PaginaPreparata> pagine_;
    std::vector<int> serie_;   // for each sheet, the sheets laid out before its numbering began
    int numero_ = 0;           // sheets laid out
    int inizioSerie_ = 0;
    int linea_ = 0;
    // Measured in mm from the top of the sheet: where the next band goes, where the room for data
    // ends, and where it began below the headers.
    double y_ = 0, limite_ = 0, yDopoIntestazioni_ = 0;
    // Turned on when a band of the data flow is placed, not by titles or headers. It keeps a band
    // that fits on no sheet from opening new ones without end.
    bool conContenuto_ = false;
};

}  // namespace

Documento prepara(std::shared_ptr<const Modello> modello, const Alimentazione& alimentazione,
                  const Sostituzioni& sostituzioni) {
    // The first pass only measures (the texts that grow, the columns), so
    // [TOTALPAGES] is known when the second one writes the texts; both
    // passes break the sheets alike.
    testoreport::Disposizioni disposizioni;
    // Each pass has its own object, so rows, totals and numbering start afresh; the text layouts
    // are shared between the two.
    Impaginatore misura(alimentazione, sostituzioni, nullptr, disposizioni);
    misura.esegui(*modello);
    const std::vector<int> totali = misura.totaliPerFoglio();
    Documento d;
    d.pagine = Impaginatore(alimentazione, sostituzioni, &totali, disposizioni).esegui(*modello);
    // Handed over after both passes have used it. The items point to the template's objects, so
    // the document must keep the template alive.
    d.modello = std::move(modello);
    return d;
}

}  // namespace impaginazione
