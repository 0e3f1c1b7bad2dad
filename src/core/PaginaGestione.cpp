/*
 * Shows the rows of one record in a grid on a tab and takes part in the form's load and save.
 * caricaPer() marks a read as pending; leggi() does it at once if the page is visible or
 * immediate, otherwise showEvent() or assicuraCaricata() triggers it later. Two flags steer the
 * rest: caricata_ lets the rows into validation and writing, and caricando_ keeps changes made
 * while loading from counting as the user's. The form saves through the callbacks of
 * parteSalvataggio(), which refer back to the page, so the page must outlive them.
 */
#include "core/PaginaGestione.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include <QHBoxLayout>
#include <QTabWidget>

using namespace gestione;

PaginaGestione::PaginaGestione(QTabWidget* schede, const QString& nome, const QString& titolo,
                               const QString& nomeGriglia, const QString& nomeBarra)
    : QWidget(schede), nome_(nome), schede_(schede) {
    setObjectName(QStringLiteral("pagina") + nomeGriglia);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    griglia_ = new KvaGriglia(this, nomeGriglia);
    layout->addWidget(griglia_, 1);
    if (!nomeBarra.isEmpty()) {
        barra_ = new TFrameNavBarGriglia(this);
        barra_->setObjectName(nomeBarra);
        barra_->ImpostaGriglia(griglia_);
        layout->addWidget(barra_);
    }
    schede->addTab(this, titolo);

    griglia_->impostaRowSet(righe_);
    // chiavi_ is looked up when the row is added, not copied here, so a row added after
    // aggiornaChiavi() takes the real key.
    griglia_->modello()->impostaNuovaRiga([this](RowSet& rs, int riga) {
        for (auto it = colonneChiave_.cbegin(); it != colonneChiave_.cend(); ++it)
            rs.setValue(riga, it.key(), chiavi_.value(it.value()));
        if (valoriNuovaRiga_) valoriNuovaRiga_(rs, riga, chiavi_);
    });
    connect(griglia_->modello(), &KvaRowSetModel::datiModificati, this, [this] {
        if (!caricando_) emit modificata();
    });
}

PaginaGestione::~PaginaGestione() {
    // The grid may outlive the row set by a moment while the page is torn down.
    griglia_->impostaRowSet(nullptr);
}

PaginaGestione& PaginaGestione::colonne(std::vector<ColonnaGriglia> colonne) {
    griglia_->modello()->impostaColonne(std::move(colonne));
    return *this;
}

PaginaGestione& PaginaGestione::caricatore(Caricatore caricatore) {
    caricatore_ = std::move(caricatore);
    return *this;
}

PaginaGestione& PaginaGestione::righeNuovoRecord(RigheNuovoRecord righe) {
    righeNuovoRecord_ = std::move(righe);
    return *this;
}

PaginaGestione& PaginaGestione::valoriNuovaRiga(ValoriNuovaRiga valori) {
    valoriNuovaRiga_ = std::move(valori);
    return *this;
}

PaginaGestione& PaginaGestione::chiave(const QString& colonnaPagina, const QString& chiaveRecord) {
    colonneChiave_.insert(colonnaPagina, chiaveRecord);
    return *this;
}

PaginaGestione& PaginaGestione::scrittura(const UpdateSql& sql) {
    sql_ = sql;
    // Each overload clears what the other set, so the last scrittura() called decides how the rows
    // are written.
    fabbricaParte_ = nullptr;
    return *this;
}

PaginaGestione& PaginaGestione::scrittura(FabbricaParte fabbrica) {
    fabbricaParte_ = std::move(fabbrica);
    sql_.reset();
    return *this;
}

PaginaGestione& PaginaGestione::validazione(std::function<void(const RowSet&)> valida) {
    valida_ = std::move(valida);
    return *this;
}

PaginaGestione& PaginaGestione::eliminazione(std::function<void(UnitOfWork&, const ChiaviRecord&)> elimina) {
    elimina_ = std::move(elimina);
    return *this;
}

PaginaGestione& PaginaGestione::rilascio(std::function<bool(const PayloadRegistro&, int)> gestore) {
    griglia_->impostaGestoreRilascio([this, gestore](const PayloadRegistro& p, int riga) {
        // With a read still pending, the dropped rows would be overwritten when leggi() later
        // assigns the whole row set.
        assicuraCaricata();
        if (!gestore(p, riga)) return false;
        griglia_->modello()->aggiorna();
        return true;
    });
    return *this;
}

PaginaGestione& PaginaGestione::dopoCaricamento(std::function<void(RowSet&)> azione) {
    dopoCaricamento_ = std::move(azione);
    return *this;
}

PaginaGestione& PaginaGestione::caricamentoImmediato(bool immediato) {
    immediato_ = immediato;
    return *this;
}

PaginaGestione& PaginaGestione::usaRowSet(RowSet* righe) {
    righe_ = righe ? righe : &proprie_;
    griglia_->impostaRowSet(righe_);
    return *this;
}

Connection& PaginaGestione::db() const { return ConnessionePrincipale(); }

void PaginaGestione::caricaPer(const ChiaviRecord& chiavi) {
    chiavi_ = chiavi;
    // Until the read happens righe_ may still hold the previous record's rows; with this flag down
    // the save does not validate or write them.
    caricata_ = false;
    inAttesa_ = true;
    if (immediato_ || isVisible()) leggi();
}

void PaginaGestione::nuovoRecord(const ChiaviRecord& chiavi) {
    chiavi_ = chiavi;
    // Reads whether or not the page is visible, unlike caricaPer().
    leggi(true);
}

void PaginaGestione::assicuraCaricata() {
    if (inAttesa_) leggi();
}

void PaginaGestione::leggi(bool conRigheNuovoRecord) {
    // Lowered before the read, so a read that fails is not repeated at each showing; the next
    // caricaPer() asks for it again.
    inAttesa_ = false;
    caricando_ = true;
    try {
        if (caricatore_) *righe_ = caricatore_(db(), chiavi_);
        if (conRigheNuovoRecord && righeNuovoRecord_) righeNuovoRecord_(db(), *righe_, chiavi_);
    } catch (...) {
        // Left raised, the flag would silence modificata() for the user's later edits.
        caricando_ = false;
        throw;
    }
    griglia_->modello()->aggiorna();
    caricata_ = true;
    // caricando_ is still up here, so rows adjusted by this action do not mark the form as
    // changed.
    if (dopoCaricamento_) dopoCaricamento_(*righe_);
    caricando_ = false;
}

void PaginaGestione::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Reached from the event loop: an error is the application's to show.
    if (!inAttesa_) return;
    try {
        leggi();
    } catch (...) {
        if (!MDPrincipale) throw;
        MDPrincipale->ApplicationException(std::current_exception());
    }
}

bool PaginaGestione::haModifiche() const { return caricata_ && righe_->hasPendingUpdates(); }

// Builds the page's part around a base part, taken from the factory if there is one, else from the
// update statements, else empty. The callbacks hold copies of the base but read caricata_ when
// they run, so the part may be built before the page is read.
ParteSalvataggio PaginaGestione::parteSalvataggio() {
    ParteSalvataggio base;
    if (fabbricaParte_) base = fabbricaParte_(righe_);
    else if (sql_) base = parteRowSet(nome_, righe_, *sql_, colonneChiave_);
    ParteSalvataggio p = base;
    p.nome = nome_;
    p.valida = [this, base] {
        if (!caricata_) return;
        if (base.valida) base.valida();
        if (valida_) valida_(*righe_);
    };
    // A base that cannot tell whether it changed counts as changed once the page is read; a page
    // read without any scrittura() therefore answers true, though its scrivi does nothing.
    p.modificata = [this, base] { return caricata_ && (base.modificata ? base.modificata() : true); };
    p.scrivi = [this, base](UnitOfWork& uow, ChiaviRecord& chiavi) {
        if (caricata_ && base.scrivi) base.scrivi(uow, chiavi);
    };
    p.conferma = [this, base] {
        if (base.conferma) base.conferma();
        griglia_->modello()->rigaCambiata();
    };
    p.annulla = [this, base] {
        if (base.annulla) base.annulla();
        griglia_->modello()->aggiorna();
    };
    // Not tied to caricata_: deleting the record has to remove its rows even when this page was
    // never opened. The page's own eliminazione() replaces the base's rather than adding to it.
    p.elimina = elimina_ ? elimina_ : base.elimina;
    return p;
}

namespace gestione {

// The callbacks keep the grid's pointer but copies of `sql` and `colonne`, so only the grid must
// outlive the part. Writing leaves the rows' pending state to conferma or annulla, which go
// through all the detail row sets read, not just those written.
ParteSalvataggio parteMasterDettaglio(const QString& nome, KvaGriglia* griglia, const UpdateSql& sql,
                                      const ColonneChiave& colonne) {
    ParteSalvataggio p;
    p.nome = nome;
    p.modificata = [griglia] {
        for (const auto& [riga, rs] : griglia->dettagliCaricati())
            if (rs->hasPendingUpdates()) return true;
        return false;
    };
    p.scrivi = [griglia, sql, colonne](UnitOfWork& uow, ChiaviRecord& chiavi) {
        const RowSet* master = griglia->rowSet();
        for (const auto& [riga, rs] : griglia->dettagliCaricati()) {
            if (!rs->hasPendingUpdates()) continue;
            QVariantMap sostituzioni;
            for (auto it = colonne.cbegin(); it != colonne.cend(); ++it) {
                const QVariant valore = master->value(riga, it.value());
                // With `colonne` mapping "codice" to "codice", a master row holding A1 gives its
                // details A1, while one holding the placeholder gives them chiavi["codice"]. This
                // part must therefore run after the one that draws that key.
                sostituzioni.insert(it.key(), eProvvisoria(valore) ? chiavi.value(it.value()) : valore);
            }
            rs->applyUpdates(uow.db(), sql, sostituzioni);
        }
    };
    p.conferma = [griglia] {
        for (const auto& [riga, rs] : griglia->dettagliCaricati()) rs->commitUpdates();
        if (KvaGriglia* d = griglia->dettaglio()) d->modello()->rigaCambiata();
    };
    p.annulla = [griglia] {
        for (const auto& [riga, rs] : griglia->dettagliCaricati()) rs->cancelUpdates();
        if (KvaGriglia* d = griglia->dettaglio()) d->modello()->aggiorna();
    };
    return p;
}

}  // namespace gestione
