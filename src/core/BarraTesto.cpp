/*
 * Builds the formatting items on a toolbar and ties them to the linked QTextEdit that last took
 * the focus. Application focus changes reach focusCambiato, which shows the bar for a linked
 * editor through CollegaBarraTesto or hides it; the editor's own signals lead to
 * AggiornaBarraTesto, which copies the state at the cursor into the items. Choices in the buttons
 * and combos go back through suSelezione or applicaDimensione, which do nothing while aggiornando_
 * is set, so a refresh is not written back as an edit. edit_ serves both directions and stays set
 * after the bar is hidden.
 */
#include "core/BarraTesto.h"
#include "core/Dialoghi.h"
#include "db/Errors.h"
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QPixmap>
#include <QStyle>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>

const QStringList BarraTesto::Dimensioni = {"8",  "9",  "10", "11", "12", "14", "16", "18",
                                            "20", "22", "24", "26", "28", "36", "48", "72"};

namespace {
struct ColoreBarra {
    const char* nome;
    QColor colore;
};
// The order here is the order of the combo's entries. Each colour is stored as its entry's item
// data, so index 1 gives QColor(128, 0, 0).
const ColoreBarra ColoriBarra[] = {
    {"Nero", Qt::black},           {"Marrone", QColor(128, 0, 0)},   {"Verde", QColor(0, 128, 0)},
    {"Oliva", QColor(128, 128, 0)}, {"Blu scuro", QColor(0, 0, 128)}, {"Viola", QColor(128, 0, 128)},
    {"Verde acqua", QColor(0, 128, 128)}, {"Grigio", QColor(128, 128, 128)}, {"Argento", QColor(192, 192, 192)},
    {"Rosso", Qt::red},            {"Lime", Qt::green},              {"Giallo", Qt::yellow},
    {"Blu", Qt::blue},             {"Fucsia", Qt::magenta},          {"Azzurro", Qt::cyan},
    {"Bianco", Qt::white},
};

QIcon campione(const QColor& c) {
    QPixmap p(12, 12);
    p.fill(c);
    return QIcon(p);
}
}

// barra becomes the QObject parent, so it owns this object, and it is used at once, so it must not
// be null. creaVoci has to come before NascondiBarraTesto, which hides only what voci_ already
// holds.
BarraTesto::BarraTesto(QToolBar* barra, Esecutore esegui) : QObject(barra), barra_(barra), esegui_(std::move(esegui)) {
    creaVoci();
    NascondiBarraTesto();
    connect(qApp, &QApplication::focusChanged, this, &BarraTesto::focusCambiato);
}

// The action goes into voci_ as well as on the bar: showing and hiding walk that list, so an item
// added to the bar alone would escape them.
QAction* BarraTesto::voce(const char* nome, const QString& testo, bool spuntabile) {
    auto* a = new QAction(testo, barra_);
    a->setObjectName(nome);
    a->setToolTip(testo);
    a->setCheckable(spuntabile);
    barra_->addAction(a);
    voci_ << a;
    return a;
}

QAction* BarraTesto::aggiungiWidget(QWidget* w) {
    // Items of the bar take no part in the editor's tab order.
    w->setFocusPolicy(Qt::ClickFocus);
    // A widget on a QToolBar is shown and hidden through the action addWidget returns, not through
    // the widget, so it is the action that voci_ keeps.
    QAction* a = barra_->addWidget(w);
    voci_ << a;
    return a;
}

void BarraTesto::creaVoci() {
    btnGrassetto = voce("btnGrassetto", "Grassetto", true);
    btnCorsivo = voce("btnCorsivo", "Corsivo", true);
    btnSottolineato = voce("btnSottolineato", "Sottolineato", true);
    QFont f = btnGrassetto->font();
    f.setBold(true);
    btnGrassetto->setFont(f);
    f = btnCorsivo->font();
    f.setItalic(true);
    btnCorsivo->setFont(f);
    f = btnSottolineato->font();
    f.setUnderline(true);
    btnSottolineato->setFont(f);
    // The buttons listen to triggered, which setChecked does not emit, so the refresh in
    // AggiornaBarraTesto does not come back as a formatting command.
    connect(btnGrassetto, &QAction::triggered, this, [this](bool on) {
        suSelezione([on](QTextEdit* e) { e->setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    connect(btnCorsivo, &QAction::triggered, this,
            [this](bool on) { suSelezione([on](QTextEdit* e) { e->setFontItalic(on); }); });
    connect(btnSottolineato, &QAction::triggered, this,
            [this](bool on) { suSelezione([on](QTextEdit* e) { e->setFontUnderline(on); }); });

    QStyle* st = barra_->style();
    allineamento_ = new QActionGroup(this);
    allineamento_->setExclusive(true);
    btnAlignLeft = voce("btnAlignLeft", "Allinea a sinistra", true);
    btnAlignCenter = voce("btnAlignCenter", "Centra", true);
    btnAlignRigth = voce("btnAlignRigth", "Allinea a destra", true);
    btnAlignLeft->setIcon(st->standardIcon(QStyle::SP_ArrowLeft));
    btnAlignCenter->setIcon(st->standardIcon(QStyle::SP_ArrowUp));
    btnAlignRigth->setIcon(st->standardIcon(QStyle::SP_ArrowRight));
    for (QAction* a : {btnAlignLeft, btnAlignCenter, btnAlignRigth}) allineamento_->addAction(a);
    btnAlignLeft->setChecked(true);
    connect(btnAlignLeft, &QAction::triggered, this, [this] { applicaAllineamento(btnAlignLeft, Qt::AlignLeft); });
    connect(btnAlignCenter, &QAction::triggered, this,
            [this] { applicaAllineamento(btnAlignCenter, Qt::AlignHCenter); });
    connect(btnAlignRigth, &QAction::triggered, this, [this] { applicaAllineamento(btnAlignRigth, Qt::AlignRight); });

    btnElencoNum = voce("btnElencoNum", "Elenco puntato", true);
    connect(btnElencoNum, &QAction::triggered, this, [this](bool on) { impostaElenco(on); });

    dxBarFontNameCombo1 = new QFontComboBox(barra_);
    dxBarFontNameCombo1->setObjectName("dxBarFontNameCombo1");
    dxBarFontNameCombo1->setFixedWidth(90);
    dxBarFontNameCombo1->setMaxVisibleItems(12);
    aggiungiWidget(dxBarFontNameCombo1);
    // currentFontChanged also fires when AggiornaBarraTesto calls setCurrentFont. suSelezione then
    // drops the call, and tornaAllEditor moves the focus only if the combo has it.
    connect(dxBarFontNameCombo1, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        suSelezione([&font](QTextEdit* e) { e->setFontFamily(font.family()); });
        tornaAllEditor(dxBarFontNameCombo1);
    });

    dxBarCombo1 = new QComboBox(barra_);
    dxBarCombo1->setObjectName("dxBarCombo1");
    dxBarCombo1->setEditable(true);
    dxBarCombo1->addItems(Dimensioni);
    dxBarCombo1->setFixedWidth(35);
    aggiungiWidget(dxBarCombo1);
    // applicaDimensione throws on a text that is not a whole number, and an exception must not
    // leave a Qt slot, so the call goes through esegui_.
    connect(dxBarCombo1, &QComboBox::textActivated, this, [this](const QString& testo) {
        esegui_([this, testo] { applicaDimensione(testo); });
    });

    dxBarColorCombo = new QComboBox(barra_);
    dxBarColorCombo->setObjectName("dxBarColorCombo");
    for (const ColoreBarra& c : ColoriBarra) dxBarColorCombo->addItem(campione(c.colore), c.nome, c.colore);
    dxBarColorCombo->setFixedWidth(70);
    aggiungiWidget(dxBarColorCombo);
    connect(dxBarColorCombo, &QComboBox::activated, this, [this](int i) {
        const QColor colore = dxBarColorCombo->itemData(i).value<QColor>();
        suSelezione([&colore](QTextEdit* e) { e->setTextColor(colore); });
        tornaAllEditor(dxBarColorCombo);
    });

    // The three combos offer the whole font dialog from their menu.
    actFontDialog = new QAction("Carattere...", this);
    actFontDialog->setObjectName("FontDialog");
    connect(actFontDialog, &QAction::triggered, this, [this] { esegui_([this] { scegliCarattere(); }); });
    for (QWidget* w : std::initializer_list<QWidget*>{dxBarFontNameCombo1, dxBarCombo1, dxBarColorCombo}) {
        w->setContextMenuPolicy(Qt::ActionsContextMenu);
        w->addAction(actFontDialog);
    }
}

// ---- linking ---------------------------------------------------------------------------

void BarraTesto::CollegaRichEdit(QTextEdit* edit) {
    // A second link of the same editor is dropped, otherwise its four signals would be connected
    // twice.
    if (!edit || collegato(edit)) return;
    collegati_ << edit;
    auto seCollegato = [this, edit] {
        if (edit_ == edit) AggiornaBarraTesto();
    };
    connect(edit, &QTextEdit::textChanged, this, seCollegato);
    connect(edit, &QTextEdit::currentCharFormatChanged, this, seCollegato);
    connect(edit, &QTextEdit::cursorPositionChanged, this, seCollegato);
    connect(edit, &QTextEdit::selectionChanged, this, seCollegato);
    // focusChanged will not report an editor that already has the focus, so it is taken up at
    // once.
    if (edit->hasFocus()) CollegaBarraTesto(edit);
}

void BarraTesto::CollegaRichEditComponenti(QObject* componente) {
    NascondiBarraTesto();
    if (!componente) return;
    QList<QTextEdit*> editor = componente->findChildren<QTextEdit*>();
    if (auto* e = qobject_cast<QTextEdit*>(componente)) editor.prepend(e);
    for (QTextEdit* e : editor)
        // A viewer, or an editor of plain text, has nothing to format.
        if (!qobject_cast<QTextBrowser*>(e) && e->acceptRichText()) CollegaRichEdit(e);
}

// Destroyed editors leave null entries in collegati_, a list of QPointers. The test on e skips
// them and keeps a null w from matching one.
bool BarraTesto::collegato(QWidget* w) const {
    for (const QPointer<QTextEdit>& e : collegati_)
        if (e && e == w) return true;
    return false;
}

bool BarraTesto::nellaBarra(QWidget* w) const {
    // Across windows too: a combo's drop-down list is a window of its own.
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p == barra_) return true;
    return false;
}

void BarraTesto::focusCambiato(QWidget*, QWidget* nuovo) {
    if (collegato(nuovo)) {
        CollegaBarraTesto(static_cast<QTextEdit*>(nuovo));
        return;
    }
    // The focus left the program's windows: nothing moved inside the form.
    if (!nuovo || nellaBarra(nuovo)) return;
    if (Mostrata()) NascondiBarraTesto();
}

// ---- showing and synchronising --------------------------------------------------------------

void BarraTesto::CollegaBarraTesto(QTextEdit* edit) {
    edit_ = edit;
    if (!edit) return;
    // A font given in pixels has no point size: the size combo needs one.
    if (edit->currentFont().pointSizeF() <= 0) edit->setFontPointSize(8);
    for (QAction* a : voci_) a->setVisible(true);
    barra_->show();
    AggiornaBarraTesto();
}

void BarraTesto::NascondiBarraTesto() {
    for (QAction* a : voci_) a->setVisible(false);
    barra_->hide();
}

// isHidden tells whether the bar itself was hidden; isVisible would also be false while the window
// around it is not on screen.
bool BarraTesto::Mostrata() const { return !barra_->isHidden(); }

void BarraTesto::AggiornaBarraTesto() {
    QTextEdit* e = edit_;
    if (!e) return;
    // From here the items are changed by code. setCurrentFont below makes the font combo emit its
    // signal, and without the flag the font at the cursor would be applied to the whole selection.
    aggiornando_ = true;
    const QTextCharFormat formato = e->currentCharFormat();
    const QFont font = e->currentFont();
    dxBarFontNameCombo1->setCurrentFont(font);
    // fontPointSize is 0 when the format sets no size; the size of the resolved font is used then.
    const qreal punti = formato.fontPointSize() > 0 ? formato.fontPointSize() : font.pointSizeF();
    // On an entry of the list when there is one: a text that is not the
    // current entry would be applied again when the combo loses the focus.
    const QString dimensione = QString::number(qRound(punti));
    // A size of 10.5 has been rounded to "11", found at index 3, while 13 has no entry and goes in
    // as edit text.
    const int voceDimensione = dxBarCombo1->findText(dimensione);
    if (voceDimensione >= 0)
        dxBarCombo1->setCurrentIndex(voceDimensione);
    else
        dxBarCombo1->setEditText(dimensione);
    btnGrassetto->setChecked(font.bold());
    btnCorsivo->setChecked(font.italic());
    btnSottolineato->setChecked(font.underline());
    btnElencoNum->setChecked(e->textCursor().currentList() != nullptr);
    // The mask drops the vertical flags. A justified paragraph has no button of its own and ends
    // in the last branch, shown as left.
    const Qt::Alignment a = e->alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        btnAlignRigth->setChecked(true);
    else if (a & Qt::AlignHCenter)
        btnAlignCenter->setChecked(true);
    else
        btnAlignLeft->setChecked(true);
    aggiornando_ = false;
}

// ---- applying -------------------------------------------------------------------------------

void BarraTesto::suSelezione(const std::function<void(QTextEdit*)>& f) {
    // f runs before this method returns, which is what lets the callers capture locals by
    // reference.
    if (aggiornando_ || !edit_) return;
    f(edit_);
}

void BarraTesto::applicaAllineamento(QAction* pulsante, Qt::Alignment allineamento) {
    suSelezione([&](QTextEdit* e) { e->setAlignment(pulsante->isChecked() ? allineamento : Qt::AlignLeft); });
}

void BarraTesto::impostaElenco(bool attivo) {
    suSelezione([attivo](QTextEdit* e) {
        QTextCursor c = e->textCursor();
        if (attivo) {
            if (!c.currentList()) c.createList(QTextListFormat::ListDisc);
            return;
        }
        // Every paragraph of the selection leaves its list.
        QTextBlock blocco = e->document()->findBlock(c.selectionStart());
        const QTextBlock fine = e->document()->findBlock(c.selectionEnd());
        // The end is tested after the work, so the last paragraph is included: a selection from
        // the second to the fourth paragraph runs the body three times, no selection once.
        for (;; blocco = blocco.next()) {
            if (QTextList* l = blocco.textList()) {
                l->remove(blocco);
                // QTextList::remove turns the list's indent into an indent of the paragraph, hence
                // the reset to 0. The format is read after remove because one read before would
                // still carry the link to the list, and setBlockFormat would restore it.
                QTextCursor cb(blocco);
                QTextBlockFormat fb = cb.blockFormat();
                fb.setIndent(0);
                cb.setBlockFormat(fb);
            }
            if (blocco == fine || !blocco.isValid()) break;
        }
    });
}

void BarraTesto::applicaDimensione(const QString& testo) {
    if (aggiornando_ || !edit_) return;
    bool ok = false;
    // Blanks around the number are accepted, so " 12 " gives 12, but "10.5" and an empty text fail
    // toInt. The throw also skips tornaAllEditor, so the focus is not moved.
    const int punti = testo.trimmed().toInt(&ok);
    if (!ok) throw EKvaError("'" + testo + "' non è un valore intero valido");
    edit_->setFontPointSize(punti);
    tornaAllEditor(dxBarCombo1);
}

void BarraTesto::tornaAllEditor(QWidget* voce) {
    // Only a choice made in the item gives the focus back: an editable combo
    // also confirms its text when the user leaves it for another control.
    if (edit_ && voce->hasFocus()) edit_->setFocus(Qt::OtherFocusReason);
}

void BarraTesto::scegliCarattere() {
    if (!edit_) return;
    const QFont attuale = edit_->currentFont();
    RichiestaDialogo r;
    r.genere = "carattere";
    r.titolo = "Carattere";
    r.valori = {{"famiglia", attuale.family()}, {"dimensione", attuale.pointSizeF()}, {"grassetto", attuale.bold()},
                {"corsivo", attuale.italic()}, {"sottolineato", attuale.underline()}};
    QFont scelto;
    // An answer supplied by risposte() takes the place of the dialog. One that is null or cannot
    // become a QFont leaves the editor unchanged, as a cancelled dialog does.
    if (const auto risposta = risposte().rispondi(r, QVariant())) {
        if (!risposta->canConvert<QFont>() || risposta->isNull()) return;
        scelto = risposta->value<QFont>();
    } else {
        bool ok = false;
        scelto = QFontDialog::getFont(&ok, attuale, barra_->window(), "Carattere");
        if (!ok) return;
    }
    QTextCharFormat formato;
    // FontPropertiesSpecifiedOnly copies just the properties explicitly set in scelto, and the
    // merge leaves the others, such as the text colour, as they are in the selection.
    formato.setFont(scelto, QTextCharFormat::FontPropertiesSpecifiedOnly);
    edit_->mergeCurrentCharFormat(formato);
    AggiornaBarraTesto();
}
