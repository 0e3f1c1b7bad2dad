#include "core/report/ImpaginazioneReport.h"
#include "core/grid/Formati.h"
#include "core/report/DisegnoReport.h"
#include "core/report/EspressioniReport.h"
#include "db/Errors.h"
#include "db/RowSet.h"
#include <QDate>
#include <QFile>

namespace impaginazione {

namespace {

using namespace modelloreport;
using namespace espressionireport;

constexpr double Tolleranza = 1e-6;

struct OggettoCompilato {
    const Oggetto* oggetto = nullptr;
    QString descrizione;
    TestoCompilato testo;       // text content, barcode data
    TestoCompilato campo;       // picture column
    QImage immagine;            // picture from the caller or from its file
};

struct BandaCompilata {
    const Banda* banda = nullptr;
    bool visibile = true;
    QString descrizione;
    std::vector<OggettoCompilato> oggetti;
    int dataset = -1;
    int colonnaMaster = -1, colonnaDettaglio = -1;
    TestoCompilato condizione;
    std::vector<int> sommeProprie;     // SUMs written in this band
    std::vector<int> sommeAlimentate;  // SUMs over this data band's rows
};

struct Somma {
    std::shared_ptr<const Nodo> argomento;
    QVariant totale;
};

// One block of data: its group headers (outermost first), the master band,
// its detail bands and the group footers (innermost first).
struct Blocco {
    std::vector<int> intestazioni, dettagli, piedi;
    int master = -1;
};

// Rows of a detail dataset by the value of their link column, so each master
// row finds its detail rows without scanning them all. Values are keyed by
// their typed meaning: 1 and 1.0 meet.
QString chiaveValore(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("n");
    Decimal d;
    if (formati::comeDecimal(v, d)) return QStringLiteral("d") + d.normalized().toString();
    if (v.metaType().id() == QMetaType::QDate) return QStringLiteral("t") + v.toDate().toString(Qt::ISODate);
    return QStringLiteral("s") + Campo(v).asString();
}

class Impaginatore : public Contesto, public Risolutore {
public:
    Impaginatore(const Alimentazione& a, const Sostituzioni& s, int totalePagine, bool soloConteggio)
        : alimentazione_(a), sostituzioni_(s), totale_(totalePagine), soloConteggio_(soloConteggio) {
        for (auto it = a.variabili.begin(); it != a.variabili.end(); ++it) {
            indiceVariabili_.insert(it.key(), int(variabili_.size()));
            variabili_.push_back(it.value());
        }
    }

    std::vector<PaginaPreparata> esegui(const Modello& m) {
        for (size_t i = 0; i < m.pagine.size(); ++i) {
            const Pagina& p = m.pagine[i];
            if (sostituzioni_.pagine.value(int(i), p.visibile)) impagina(p);
        }
        return std::move(pagine_);
    }

    // Contesto.
    QVariant campo(int ds, int colonna) const override {
        const int r = righe_[size_t(ds)];
        const RowSet* rs = dataset_[size_t(ds)];
        if (r < 0 || r >= rs->rowCount()) return {};
        return rs->value(r, colonna);
    }
    QVariant variabile(int indice) const override { return variabili_[size_t(indice)]; }
    QVariant somma(int indice) const override { return somme_[size_t(indice)].totale; }
    int pagina() const override { return numero_; }
    int totalePagine() const override { return totale_; }
    int linea() const override { return linea_; }

    // Risolutore.
    int dataset(const QString& nome) override {
        const QString chiave = nome.toLower();
        if (auto it = indiceDataset_.constFind(chiave); it != indiceDataset_.cend()) return it.value();
        const RowSet* rs = alimentazione_.dataset.value(chiave);
        if (!rs) throw EKvaError(QStringLiteral("Dataset sconosciuto \"%1\"").arg(nome));
        indiceDataset_.insert(chiave, int(dataset_.size()));
        dataset_.push_back(rs);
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
    int somma(const std::shared_ptr<const Nodo>& argomento) override {
        std::vector<int> usati;
        datasetUsati(*argomento, usati);
        int fonte = -1;
        for (size_t b = 0; b < bande_.size() && fonte < 0; ++b) {
            const BandaCompilata& bc = bande_[b];
            if (!dati(bc.banda->tipo)) continue;
            if (usati.empty() ? bc.banda->tipo == TipoBanda::DatiMaster : bc.dataset == usati.front()) fonte = int(b);
        }
        if (fonte < 0) throw EKvaError(QStringLiteral("SUM senza una banda dati che la alimenti"));
        somme_.push_back(Somma{argomento, {}});
        const int indice = int(somme_.size()) - 1;
        bande_[size_t(fonte)].sommeAlimentate.push_back(indice);
        bande_[size_t(bandaInCompilazione_)].sommeProprie.push_back(indice);
        return indice;
    }

private:
    static bool dati(TipoBanda t) { return t == TipoBanda::DatiMaster || t == TipoBanda::DatiDettaglio; }

    bool visibile(const QString& nome, bool predefinito) const {
        if (nome.isEmpty()) return predefinito;
        return sostituzioni_.visibilita.value(Sostituzioni::chiave(nome), predefinito);
    }

    // --- Compiling one template page -------------------------------------------------

    void compila(const Pagina& p) {
        bande_.clear();
        somme_.clear();
        bande_.reserve(p.bande.size());
        for (const Banda& b : p.bande) {
            BandaCompilata bc;
            bc.banda = &b;
            bc.visibile = visibile(b.nome, b.visibile);
            bc.descrizione = QStringLiteral("nella banda \"%1\"").arg(b.nome.isEmpty() ? nomeTipoBanda(b.tipo) : b.nome);
            bande_.push_back(std::move(bc));
        }
        // Data bands first: a SUM anywhere may name any of them.
        const BandaCompilata* master = nullptr;
        for (BandaCompilata& bc : bande_) {
            if (bc.banda->tipo == TipoBanda::DatiMaster) master = &bc;
            if (dati(bc.banda->tipo)) compilaDati(bc, master);
        }
        for (size_t b = 0; b < bande_.size(); ++b) {
            bandaInCompilazione_ = int(b);
            compilaBanda(bande_[b]);
        }
    }

    template <typename F>
    void conContesto(const QString& descrizione, F&& f) {
        try {
            f();
        } catch (const EKvaError& e) {
            throw EKvaError(e.messaggio() + u' ' + descrizione);
        }
    }

    TestoCompilato compilaTesto(const QString& testo, const QString& descrizione) {
        TestoCompilato t;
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
            const QString c = b.condizione.contains(u'[') ? b.condizione : u'[' + b.condizione + u']';
            bc.condizione = compilaTesto(c, bc.descrizione);
        }
        for (size_t i = 0; i < b.oggetti.size(); ++i) {
            const Oggetto& o = b.oggetti[i];
            if (!visibile(o.nome, o.visibile)) continue;
            OggettoCompilato oc;
            oc.oggetto = &o;
            oc.descrizione = descrizioneOggetto(o, int(i), b);
            compilaOggetto(oc);
            bc.oggetti.push_back(std::move(oc));
        }
    }

    void compilaOggetto(OggettoCompilato& oc) {
        const Oggetto& o = *oc.oggetto;
        const QString chiave = Sostituzioni::chiave(o.nome);
        switch (o.tipo) {
        case TipoOggetto::Testo:
        case TipoOggetto::CodiceABarre: {
            const auto it = o.nome.isEmpty() ? sostituzioni_.testi.cend() : sostituzioni_.testi.constFind(chiave);
            oc.testo = compilaTesto(it != sostituzioni_.testi.cend() ? it.value() : o.testo, oc.descrizione);
            break;
        }
        case TipoOggetto::Immagine:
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

    // --- Sheets ------------------------------------------------------------------------

    void impagina(const Pagina& p) {
        pagina_ = &p;
        compila(p);
        std::vector<int> titoli, intestazioni, piedi, riepiloghi;
        std::vector<Blocco> blocchi;
        std::vector<int> gruppiInAttesa;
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
                break;
            case TipoBanda::PiedeGruppo:
                if (!blocchi.empty()) blocchi.back().piedi.push_back(b);
                break;
            }
        }
        intestazioni_ = intestazioni;
        piedi_ = piedi;
        altezzaPiedi_ = 0;
        for (int b : piedi)
            if (bande_[size_t(b)].visibile) altezzaPiedi_ += bande_[size_t(b)].banda->altezza;

        nuovaPagina();
        for (int b : titoli) piazza(bande_[size_t(b)]);
        for (int b : intestazioni_) piazza(bande_[size_t(b)]);
        for (const Blocco& blocco : blocchi) eseguiBlocco(blocco);
        for (int b : riepiloghi) emetti(b);
        chiudiPagina();
    }

    void nuovaPagina() {
        PaginaPreparata pp;
        pp.dimensione = QSizeF(pagina_->larghezzaFoglio(), pagina_->altezzaFoglio());
        pagine_.push_back(std::move(pp));
        ++numero_;
        y_ = pagina_->margineAlto;
        limite_ = pagina_->altezzaFoglio() - pagina_->margineBasso - altezzaPiedi_;
        conContenuto_ = false;
        for (int b : piedi_)
            for (int s : bande_[size_t(b)].sommeProprie) somme_[size_t(s)].totale = QVariant();
    }

    void chiudiPagina() {
        y_ = limite_;
        for (int b : piedi_) piazza(bande_[size_t(b)]);
    }

    // A band in the flow: a new sheet when it does not fit (unless the sheet
    // holds nothing but its headers, where it could never fit).
    void emetti(int indice) {
        BandaCompilata& bc = bande_[size_t(indice)];
        if (!bc.visibile) return;
        if (y_ + bc.banda->altezza > limite_ + Tolleranza && conContenuto_) {
            chiudiPagina();
            nuovaPagina();
            for (int b : intestazioni_) piazza(bande_[size_t(b)]);
        }
        piazza(bc);
        conContenuto_ = true;
    }

    void alimenta(const BandaCompilata& bc) {
        if (soloConteggio_) return;
        for (int s : bc.sommeAlimentate) {
            Somma& somma = somme_[size_t(s)];
            conContesto(bc.descrizione, [&] { somma.totale = espressionireport::somma(somma.totale, valuta(*somma.argomento, *this)); });
        }
    }

    void eseguiBlocco(const Blocco& blocco) {
        const BandaCompilata& master = bande_[size_t(blocco.master)];
        const int ds = master.dataset;
        const int n = ds >= 0 ? dataset_[size_t(ds)]->rowCount() : 1;
        const size_t gruppi = blocco.intestazioni.size();
        std::vector<QVariant> valori(gruppi);
        std::vector<std::pair<QHash<QString, std::vector<int>>, bool>> indici(blocco.dettagli.size());
        for (int r = 0; r < n; ++r) {
            if (ds >= 0) righe_[size_t(ds)] = r;
            std::vector<QVariant> nuovi(gruppi);
            for (size_t k = 0; k < gruppi; ++k) nuovi[k] = valoreGruppo(blocco.intestazioni[k]);
            size_t rottura = r == 0 ? 0 : gruppi;
            for (size_t k = 0; k < gruppi && rottura == gruppi && r > 0; ++k)
                if (formati::confronta(nuovi[k], valori[k]) != 0) rottura = k;
            if (r > 0 && rottura < gruppi) {
                if (ds >= 0) righe_[size_t(ds)] = r - 1;
                chiudiGruppi(blocco, rottura);
                if (ds >= 0) righe_[size_t(ds)] = r;
            }
            valori = std::move(nuovi);
            for (size_t k = rottura; k < gruppi; ++k) apriGruppo(blocco, k);
            linea_ = r + 1;
            emetti(blocco.master);
            alimenta(master);
            for (size_t d = 0; d < blocco.dettagli.size(); ++d) eseguiDettaglio(blocco.dettagli[d], master, indici[d]);
        }
        if (n == 0) return;
        chiudiGruppi(blocco, 0);
        for (size_t f = gruppi; f < blocco.piedi.size(); ++f) emetti(blocco.piedi[f]);
    }

    QVariant valoreGruppo(int banda) {
        const BandaCompilata& bc = bande_[size_t(banda)];
        if (bc.condizione.costante()) return {};
        QVariant v;
        conContesto(bc.descrizione, [&] { v = bc.condizione.valore(*this); });
        return v;
    }

    // The footer that closes header k: the first footer closes the innermost header.
    static int piedeDi(const Blocco& blocco, size_t k) {
        const size_t f = blocco.intestazioni.size() - 1 - k;
        return f < blocco.piedi.size() ? blocco.piedi[f] : -1;
    }

    void apriGruppo(const Blocco& blocco, size_t k) {
        if (const int piede = piedeDi(blocco, k); piede >= 0)
            for (int s : bande_[size_t(piede)].sommeProprie) somme_[size_t(s)].totale = QVariant();
        emetti(blocco.intestazioni[k]);
    }

    void chiudiGruppi(const Blocco& blocco, size_t daGruppo) {
        for (size_t k = blocco.intestazioni.size(); k-- > daGruppo;)
            if (const int piede = piedeDi(blocco, k); piede >= 0) emetti(piede);
    }

    void eseguiDettaglio(int indice, const BandaCompilata& master,
                         std::pair<QHash<QString, std::vector<int>>, bool>& indice_righe) {
        const BandaCompilata& bc = bande_[size_t(indice)];
        if (bc.dataset < 0) return;
        const RowSet* rs = dataset_[size_t(bc.dataset)];
        auto stampaRiga = [&](int riga, int numero) {
            righe_[size_t(bc.dataset)] = riga;
            linea_ = numero;
            emetti(indice);
            alimenta(bc);
        };
        if (bc.colonnaMaster < 0) {
            for (int i = 0; i < rs->rowCount(); ++i) stampaRiga(i, i + 1);
            return;
        }
        auto& [mappa, pronta] = indice_righe;
        if (!pronta) {
            for (int i = 0; i < rs->rowCount(); ++i) mappa[chiaveValore(rs->value(i, bc.colonnaDettaglio))].push_back(i);
            pronta = true;
        }
        const QVariant chiave = campo(master.dataset, bc.colonnaMaster);
        if (chiave.isNull()) return;
        const auto it = mappa.constFind(chiaveValore(chiave));
        if (it == mappa.cend()) return;
        int numero = 0;
        for (int riga : it.value()) stampaRiga(riga, ++numero);
    }

    // --- Items -------------------------------------------------------------------------

    void piazza(const BandaCompilata& bc) {
        if (!bc.visibile) return;
        const double y = y_;
        y_ += bc.banda->altezza;
        if (soloConteggio_) return;
        const double x = pagina_->margineSinistro;
        auto& elementi = pagine_.back().elementi;
        for (const OggettoCompilato& oc : bc.oggetti) {
            Elemento e;
            if (elemento(oc, x, y, e)) elementi.push_back(std::move(e));
        }
    }

    bool elemento(const OggettoCompilato& oc, double x, double y, Elemento& e) {
        const Oggetto& o = *oc.oggetto;
        e.oggetto = &o;
        e.nome = o.nome;
        e.rettangolo = QRectF(x + o.x, y + o.y, o.w, o.h);
        switch (o.tipo) {
        case TipoOggetto::Testo:
            e.tipo = TipoElemento::Testo;
            conContesto(oc.descrizione, [&] { e.testo = oc.testo.valuta(*this, o.formato); });
            return true;
        case TipoOggetto::Linea:
            e.tipo = TipoElemento::Linea;
            e.linea = QLineF(x + o.x1, y + o.y1, x + o.x2, y + o.y2);
            e.rettangolo = QRectF(e.linea.p1(), e.linea.p2()).normalized();
            return true;
        case TipoOggetto::Rettangolo:
            e.tipo = TipoElemento::Rettangolo;
            return true;
        case TipoOggetto::Immagine:
            e.tipo = TipoElemento::Immagine;
            e.immagine = oc.immagine;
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
                e.codice = disegnoreport::codificaCodice(o.simbologia, e.testo, o.mostraTesto);
            } catch (const EKvaError& err) {
                throw EKvaError(QStringLiteral("Codice a barre non valido %1: %2").arg(oc.descrizione, err.messaggio()));
            }
            return true;
        }
        }
        return false;
    }

    const Alimentazione& alimentazione_;
    const Sostituzioni& sostituzioni_;
    const int totale_;
    const bool soloConteggio_;

    QHash<QString, int> indiceDataset_;
    std::vector<const RowSet*> dataset_;
    std::vector<int> righe_;
    QHash<QString, int> indiceVariabili_;
    std::vector<QVariant> variabili_;

    const Pagina* pagina_ = nullptr;
    std::vector<BandaCompilata> bande_;
    std::vector<Somma> somme_;
    int bandaInCompilazione_ = -1;
    std::vector<int> intestazioni_, piedi_;
    double altezzaPiedi_ = 0;

    std::vector<PaginaPreparata> pagine_;
    int numero_ = 0;
    int linea_ = 0;
    double y_ = 0, limite_ = 0;
    bool conContenuto_ = false;
};

}  // namespace

Documento prepara(std::shared_ptr<const Modello> modello, const Alimentazione& alimentazione,
                  const Sostituzioni& sostituzioni) {
    // The first pass only counts the sheets, so [TOTALPAGES] is known when
    // the second one writes the texts; bands have fixed heights, so both
    // passes break the sheets alike.
    const int totale = int(Impaginatore(alimentazione, sostituzioni, 0, true).esegui(*modello).size());
    Documento d;
    d.pagine = Impaginatore(alimentazione, sostituzioni, totale, false).esegui(*modello);
    d.modello = std::move(modello);
    return d;
}

}  // namespace impaginazione
