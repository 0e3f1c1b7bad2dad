/*
 * Holds the named looks of grid cells and edit controls in two tables, built once at the first
 * lookup and then shared by the whole program. A lookup by name hands out a reference to the
 * stored StileCella, or to one neutral style when the name is unknown. ruolo() turns a style into
 * item-model values, while applica() puts it on a widget as palette, font and frame. impostaFlat()
 * changes two stored styles in place, so references already handed out show the new colours.
 * Lookups write to caches without a lock, which is why everything must stay on the main thread.
 */
#include "core/Stili.h"
#include <QApplication>
#include <QBrush>
#include <QFrame>
#include <QHash>
#include <QLineEdit>
#include <QWidget>
#include <memory>

using namespace Stili::Colori;

// A fixed colour comes first, then the palette role, read from the Active group so that the result
// does not change when the window loses focus. nullopt means the style sets no background, and
// callers then leave the default one alone.
std::optional<QColor> StileCella::coloreSfondo(const QPalette& palette) const {
    if (sfondo) return sfondo;
    if (sfondoSistema != QPalette::NoRole) return palette.color(QPalette::Active, sfondoSistema);
    return std::nullopt;
}

QFont StileCella::font() const {
    // Built again only when the style's font changed since the last call.
    const auto voci = std::tie(famigliaFont, puntiFont, grassetto, corsivo, sottolineato);
    // std::tie holds references, so this comparison copies no string. The cache keeps its own copy
    // of the five values: changing, say, grassetto directly on a style is enough to get a new font
    // at the next call, with no need to reset anything.
    if (!fontFatto_ || fontFatto_->voci != voci) {
        QFont f(famigliaFont);
        f.setPointSizeF(puntiFont);
        f.setBold(grassetto);
        f.setItalic(corsivo);
        f.setUnderline(sottolineato);
        fontFatto_ = FontFatto{{famigliaFont, puntiFont, grassetto, corsivo, sottolineato}, f};
    }
    return fontFatto_->font;
}

namespace {

// Small builder so the tables below read like the list of looks.
struct S {
    StileCella s;
    // Each setter returns the builder itself, so calls chain in any order; a property that is not
    // named keeps the default of StileCella.
    S& bg(const QColor& c) { s.sfondo = c; return *this; }
    S& bgSistema(QPalette::ColorRole r) { s.sfondoSistema = r; return *this; }
    S& fg(const QColor& c) { s.testo = c; return *this; }
    S& bold() { s.grassetto = true; return *this; }
    S& italic() { s.corsivo = true; return *this; }
    S& underline() { s.sottolineato = true; return *this; }
    S& font(const QString& famiglia, qreal punti) { s.famigliaFont = famiglia; s.puntiFont = punti; return *this; }
    S& senzaBordo() { s.senzaBordo = true; return *this; }
};

// Used both by the table and by impostaFlat(false), so leaving the flat look gives back exactly
// the starting colour.
const QColor ArancioChiavePrimaria{0xFF, 0x9A, 0x35};
const QColor BluCollegamento{0x85, 0xBA, 0xFC};
const QColor SfondoRigaDipendente{0xFF, 0xA9, 0x53};

// Names compare without regard to case, as component names always did; the
// spelling of the table is the one nomiCelle()/nomiControlli() report. Grids
// ask for a style by name for every cell they draw: a name spelt as in the
// table, or as asked before, is found without folding its case.
class Tabella {
public:
    // Meant for filling the table before the first lookup. Adding a name again would put a new
    // object in stili_, while spellings already in conosciuti_ would go on pointing to the old
    // one, and nomi_ would list the name twice.
    void aggiungi(const QString& nome, const S& s) {
        nomi_ << nome;
        stili_.insert(nome.toLower(), std::make_shared<StileCella>(s.s));
    }
    // Looks for the exact spelling first, then for the lower-case one. After a hit on
    // "CXSTYLERIGAEVASA", folded to "cxstylerigaevasa", that spelling is remembered and points to
    // the same object as "cxStyleRigaEvasa". A miss returns null and is not remembered, so unknown
    // names do not fill the cache and a style created later under that name is found.
    const StileCella* trova(const QString& nome) const {
        if (auto noto = conosciuti_.constFind(nome); noto != conosciuti_.constEnd()) return noto->get();
        auto it = stili_.constFind(nome.toLower());
        if (it == stili_.constEnd()) return nullptr;
        conosciuti_.insert(nome, *it);
        return it->get();
    }
    // Changes the shared object rather than replacing it, so the spellings cached by trova() see
    // the change. A name not in the table gets a default style here, but is not added to nomi().
    StileCella& modifica(const QString& nome) {
        std::shared_ptr<StileCella>& s = stili_[nome.toLower()];
        if (!s) s = std::make_shared<StileCella>();
        return *s;
    }
    const QStringList& nomi() const { return nomi_; }

private:
    QStringList nomi_;
    // Shared with the spellings met so far, so a change reaches them all.
    QHash<QString, std::shared_ptr<StileCella>> stili_;
    mutable QHash<QString, std::shared_ptr<StileCella>> conosciuti_;
};

// Cell and control styles live in separate tables, so a control style's name is unknown to cella()
// and a cell style's name to controllo().
struct Registro {
    Tabella celle;
    Tabella controlli;
    bool flat = false;

    Registro() {
        // Grid cell styles. Where no colour is named the style only carries the
        // common font; "bare" colours of row styles are text colours when the
        // row is a state (evasa, da evadere...) and backgrounds otherwise.
        const std::initializer_list<std::pair<const char*, S>> tabellaCelle = {
            {"cxStyleNumeroRigaGriglia", S()},
            {"cxStyleColonnaReadOnly", S()},
            {"cxStyleRigaDisabilitata", S().bg(Argento)},
            {"cxStyleChiavePrimariaRegistroPrincipale", S().bg(ArancioChiavePrimaria)},
            {"cxStyleChiavePrimariaRegistroSecondario", S().bg(VerdeBanconota)},
            {"cxStyleMovimentiMagazzinoNegativi", S().fg(Rosso).bold()},
            {"cxStyleMovimentiMagazzinoPositivi", S().fg(Nero).bold()},
            {"cxStyleBandePianificazioneProduzione", S()},
            {"cxStyleRigaStandard", S()},
            {"cxStyleRigaPariStandard", S().bg(QColor(0x9D, 0xB9, 0xC8))},
            {"cxStyleRigaDispariStandard", S().bg(QColor(0xCE, 0xDC, 0xE3))},
            {"cxStyleDragOver", S()},
            {"cxStyleDistintaArticoliFigli", S()},
            {"cxStyleDistintaRoot", S().fg(BluNavy).bold()},
            {"cxStyleDistintaAttivita", S().bold()},
            {"cxStyleControlliDaAbilitare", S()},
            {"cxStyleRigaConDiscordanza", S().fg(Rosso)},
            {"cxStyleRigaTotalmenteIngressata", S().fg(Verde)},
            {"cxStyleRigaParzialmenteIngressata", S().fg(Argento)},
            {"cxStyleRisorsaTecnologicaSelezionata", S()},
            {"cxStyleCommesseAperte", S()},
            {"cxStyleContentRisorsaTecnologica", S()},
            {"cxStyleContentRisorsaUmana", S()},
            {"cxStyleBorderRisorsaTecnologica", S()},
            {"cxStyleBorderRisorsaUmana", S()},
            {"cxStyleRigaAnnullata", S().fg(Grigio).italic()},
            {"cxStyleRigaEvasa", S().fg(Nero)},
            {"cxStyleRigaDaEvadere", S().fg(Verde)},
            {"cxStyleRigaDaStampare", S().fg(Marrone)},
            {"cxStyleRigaDataScaduta", S().fg(Rosso)},
            {"cxStyleRigaWarning", S().bg(QColor(0xFF, 0x80, 0x00)).bold()},
            {"cxStyleDisponibilitaMagazzino", S().fg(Verde).bold()},
            {"cxStyleRigaSelezionata", S()},
            {"cxStyleRigaDefault", S()},
            {"cxStyleCampoChiave", S().font("Microsoft Sans Serif", 10).bold()},
            {"cxStyleMaster1", S()},
            {"cxStyleMaster2", S()},
            {"cxStyleMaster3", S()},
            {"cxStyleSelezionato", S()},
            {"cxStyleHiperLink", S().bg(BluCollegamento).fg(BluNavy).bold().underline()},
            {"cxStyleContentTempoOk", S().bg(Bianco).fg(Lime).bold()},
            {"cxStyleContentTempiNonOk", S().bg(Bianco).fg(Rosso).bold()},
            {"cxStyleContentTempiNonOkArgento", S().bg(Argento).fg(Rosso).bold()},
            {"cxStyleBollaAllocata", S().bg(QColor(0xFF, 0xFF, 0x80)).fg(QColor(0x00, 0x00, 0xFF)).bold()},
            {"cxStyleColonnaStandard", S().bg(QColor(223, 255, 255))},
            {"cxStyleFornitorePrincipale", S().fg(BluNavy).bold()},
            {"cxStyle1", S().bg(Bianco)},
            {"cxStyleColonnaEditabile", S().bg(QColor(0xEC, 0xFF, 0xFF))},
            {"cxStyleOrdinePresente", S().bg(AzzurroCielo)},
            {"cxStyleManutenzioneScaduta", S().bg(Rosso).bold()},
            {"cxStyleinRitardo", S().fg(Rosso).bold()},
            {"cxStyleRigaProposta", S().bg(Giallo).bold()},
            {"cxStyle2", S()},
            {"cxStyle3", S()},
            {"cxstyleRigaDaConfermare", S().fg(QColor(0xFF, 0x80, 0x40))},
            {"cxStyleCasellaBianca", S().bg(Bianco)},
            {"cxStyleCasellaGialla", S().bg(QColor(0xFF, 0xFF, 0x3C))},
            {"cxStyleCasellaRossa", S().bg(QColor(0xFF, 0x33, 0x33))},
            {"cxStyleCasellaVerde", S().bg(Verde)},
            {"cxStyleCasellaGrigia", S().bg(Grigio)},
            {"cxStyleRigaPrevisionale", S().fg(Fucsia).italic()},
            {"cxStyleRigaTipologiaLavorazioneChiusa", S().bg(QColor(0x80, 0xFF, 0x00)).bold()},
            {"cxStyleRigaTipologiaLavorazioneIniaziata", S().bg(Giallo).bold()},
            {"cxStyleRigaTipologiaLavorazioneDefault", S().bold()},
            {"cxStyleRigaSelezionataEdInOrdine", S().bg(Lime).fg(Rosso)},
            {"cxStyleRigaEvasaEdInOrdine", S().bg(Lime)},
            {"cxStyleColonnaReadOnlyNegativi", S().bg(VerdeBanconota).fg(Rosso).bold()},
            {"cxStyleRigaDipendenteDaEvadere", S().bg(SfondoRigaDipendente).fg(Verde)},
            {"cxStyleRigaDipendenteEvasa", S().bg(SfondoRigaDipendente)},
            {"cxStyleRigaDipendenteDataScaduta", S().bg(SfondoRigaDipendente).fg(Rosso)},
            {"cxStyleMovimentoArticoloPadre", S()},
        };
        // The table's order is the order in which nomiCelle() lists the names.
        for (const auto& [nome, s] : tabellaCelle) celle.aggiungi(QString::fromLatin1(nome), s);

        // Edit styles. The "Office 2003" border of the editable fields is the
        // ordinary frame of the widget here.
        const std::initializer_list<std::pair<const char*, S>> tabellaControlli = {
            {"StileLabelStatiche", S().fg(BluNavy).bold().bgSistema(QPalette::Button).senzaBordo()},
            {"StileLabelDinamiche", S().fg(Marrone).bold().senzaBordo()},
            {"StileControlli", S()},
            {"StileControlliReadOnly", S().bg(VerdeBanconota).fg(Marrone).bold()},
            // No palette role carries the inactive border colour; the window
            // colour is its closest relative.
            {"StileControlliDaAbilitare", S().bgSistema(QPalette::Window).fg(Marrone)},
            {"StileControlliDragOver", S().fg(Lime)},
            {"StileControlliBlinked", S().bg(Giallo).fg(Rosso).bold()},
            {"StileControlliHiperLink", S().bg(BluCollegamento).fg(BluNavy).bold().underline()},
            {"StileCheckBox", S().fg(BluNavy).bold()},
            {"StileCheckBoxReadOnly", S().fg(Grigio).bold()},
            {"StilePulsanti", S()},
        };
        for (const auto& [nome, s] : tabellaControlli) controlli.aggiungi(QString::fromLatin1(nome), s);
    }
};

// Built at the first call; the tables are complete before trova() can run on them, as aggiungi()
// needs.
Registro& registro() {
    static Registro r;
    return r;
}

// One constant object for the unknown names of both tables: callers can keep the reference, and
// nobody can alter it through the lookup functions.
const StileCella& neutro() {
    static const StileCella s;
    return s;
}

}  // namespace

namespace Stili {

// Does not tell an unknown name from a style that sets nothing: both look neutral. Callers that
// need the difference use esisteCella() or trovaCella().
const StileCella& cella(const QString& nome) {
    const StileCella* s = registro().celle.trova(nome);
    return s ? *s : neutro();
}

QColor coloreLegenda(const QString& nomeCella) {
    const StileCella& s = cella(nomeCella);
    // Text wins over background: cxStyleHiperLink, which has both, gives BluNavy;
    // cxStyleRigaPariStandard, with only a background, gives that; cxStyleRigaStandard gives
    // black. A background taken from a palette role (sfondoSistema) does not count here.
    return s.testo.value_or(s.sfondo.value_or(Colori::Nero));
}

bool esisteCella(const QString& nome) { return registro().celle.trova(nome) != nullptr; }

const StileCella* trovaCella(const QString& nome) { return registro().celle.trova(nome); }

const QStringList& nomiCelle() { return registro().celle.nomi(); }

const StileCella& controllo(const QString& nome) {
    const StileCella* s = registro().controlli.trova(nome);
    return s ? *s : neutro();
}

bool esisteControllo(const QString& nome) { return registro().controlli.trova(nome) != nullptr; }

const QStringList& nomiControlli() { return registro().controlli.nomi(); }

// Colours are returned only when the style sets them, so the view can use its own. The font is
// different: it is returned for any style, the neutral one included, which gives the default
// Tahoma 8.
QVariant ruolo(const StileCella& stile, int role) {
    switch (role) {
    case Qt::BackgroundRole:
        if (auto c = stile.coloreSfondo()) return QBrush(*c);
        return {};
    case Qt::ForegroundRole:
        if (stile.testo) return QBrush(*stile.testo);
        return {};
    case Qt::FontRole:
        return stile.font();
    default:
        return {};
    }
}

// Rows 0, 2, 4 take the "Pari" style and rows 1, 3, 5 the "Dispari" one, counting from 0: the
// first row on the screen is an even one.
const StileCella& stileRiga(int riga) {
    return cella(riga % 2 == 0 ? QStringLiteral("cxStyleRigaPariStandard")
                               : QStringLiteral("cxStyleRigaDispariStandard"));
}

void applica(QWidget* widget, const StileCella& stile) {
    if (!widget) return;
    // Start from the widget class's own palette, so nothing of a previous
    // style (e.g. the blink colours) survives.
    QPalette p = QApplication::palette(widget);
    // The background is worked out once, from the untouched palette, before the loop overwrites
    // the roles it may come from: StileLabelStatiche reads Button and then writes that colour to
    // Base, Window and Button. The three roles are set together because different widget classes
    // paint their background with different ones.
    if (auto sfondo = stile.coloreSfondo(p)) {
        for (auto r : {QPalette::Base, QPalette::Window, QPalette::Button}) p.setColor(r, *sfondo);
        widget->setAutoFillBackground(true);
    }
    if (stile.testo) {
        for (auto r : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) p.setColor(r, *stile.testo);
    }
    widget->setPalette(p);
    // Set even when the style names no font, so the bold or underline of the style worn before
    // goes away.
    widget->setFont(stile.font());
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // A line edit gets its frame switched both ways, so a normal style gives back the frame
        // that a label style removed. QLineEdit does not derive from QFrame, hence the separate
        // branch for labels and other frames.
        edit->setFrame(!stile.senzaBordo);
    } else if (auto* frame = qobject_cast<QFrame*>(widget); frame && stile.senzaBordo) {
        frame->setFrameShape(QFrame::NoFrame);
    }
}

// The property keeps the name as it was passed, even an unknown one that gave the neutral look.
// The overload that takes a StileCella leaves the property alone, so a passing look does not erase
// the name of the widget's own style. A null widget is ignored by both.
void applica(QWidget* widget, const QString& nomeControllo) {
    applica(widget, controllo(nomeControllo));
    if (widget) widget->setProperty(ProprietaStile, nomeControllo);
}

// Can be called again in either direction, as both colours are set each time. It repaints nothing:
// cells take the new colour when they next ask for their style.
void impostaFlat(bool flat) {
    // The look-and-feel controller and the docking manager have no
    // counterpart here beyond this flag: windows that draw themselves flat
    // read flat().
    Registro& r = registro();
    r.flat = flat;
    r.celle.modifica("cxStyleChiavePrimariaRegistroPrincipale").sfondo = flat ? Giallo : ArancioChiavePrimaria;
    r.celle.modifica("cxStyleChiavePrimariaRegistroSecondario").sfondo = flat ? Argento : VerdeBanconota;
}

bool flat() { return registro().flat; }

}  // namespace Stili
