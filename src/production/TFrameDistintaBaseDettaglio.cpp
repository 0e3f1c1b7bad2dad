/*
 * Fills the side panel for one row of the BOM tree and supplies the combo-box editors used inside
 * the tree's cells. A phase or article row gives the descriptive text, the operator profiles and
 * the editable fields. An edited field goes through ModificaCampoDettaglio, which checks the
 * value, writes it to albero_ inside applica and emits the model's dataChanged, and that signal
 * reloads the fields. Raw-material costs take a separate path: legamiCosti_ binds their two
 * editors to articoloDettaglio_, and the button sends them to the database directly.
 */
#include "production/DistintaSupplementi.h"
#include "production/ModelloDistinta.h"
#include "production/TFrameDistintaBase.h"
#include "production/distinta.h"
#include "core/KvaMessageDialog.h"
#include "core/Immagini.h"
#include "core/LegameCampi.h"
#include "core/Stili.h"
#include "core/TMDPrincipale.h"
#include "core/grid/Formati.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace {

// The look-up cells of the tree: "Magazzino Di Linea" offers the line
// warehouses, "Classe Risorse" the machine classes allowed for the row's
// activity (none chosen is allowed). The code goes into the row.
class DettaglioDelegatoLookup : public QStyledItemDelegate {
public:
    DettaglioDelegatoLookup(ModelloDistinta* modello, QObject* parent)
        : QStyledItemDelegate(parent), modello_(modello) {}

    // Two columns get a combo box and the others keep Qt's standard editor. setEditorData and
    // setModelData recognise the look-ups by casting the editor to QComboBox, so a look-up built
    // on another widget would need its own branch there.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opzioni,
                          const QModelIndex& indice) const override {
        const QString campo = campoDi(indice);
        if (campo != QLatin1String("magazzino") && campo != QLatin1String("classe_risorse"))
            return QStyledItemDelegate::createEditor(parent, opzioni, indice);
        auto* combo = new QComboBox(parent);
        combo->setObjectName(campo == QLatin1String("magazzino") ? "cbMagazzinoDiLinea" : "cbClasseRisorse");
        Connection& db = ConnessionePrincipale();
        if (campo == QLatin1String("magazzino")) {
            // This list has no empty entry, unlike the classes below, so a warehouse can be
            // replaced from here but not cleared.
            riempi(combo, distinta::magazziniDiLinea(db), "codice_magazzino", {"nome_magazzino"});
        } else {
            // Carries a null value, so choosing it clears the class. It must stay first, because
            // setEditorData falls back to index 0 when the row's code is not in the list.
            combo->addItem(QString(), QVariant());
            const int riga = modello_->rigaDi(indice);
            // The allowed classes depend on the activity code of the row being edited, so they are
            // read again for each editor.
            riempi(combo, distinta::classiAmmesse(db, modello_->righe()->at(riga, "codice").asString()),
                   "codice_classe_risorsa", {"descrizione_classe_risorsa", "codice_risorsa_default"});
        }
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& indice) const override {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo) return QStyledItemDelegate::setEditorData(editor, indice);
        const QString codice = modello_->righe()->at(modello_->rigaDi(indice), campoDi(indice)).asString();
        // findData gives -1 for a code that is not listed, and max turns that into the first
        // entry.
        combo->setCurrentIndex(std::max(0, combo->findData(codice)));
    }

    void setModelData(QWidget* editor, QAbstractItemModel* modello, const QModelIndex& indice) const override {
        auto* combo = qobject_cast<QComboBox*>(editor);
        if (!combo) return QStyledItemDelegate::setModelData(editor, modello, indice);
        // An empty list has current index -1 and writes nothing. Otherwise the code held as item
        // data is written, not the longer text on display.
        if (combo->currentIndex() >= 0) modello->setData(indice, combo->currentData(), Qt::EditRole);
    }

protected:
    // Runs for each cell drawn. The node's icon is worked out from the row itself, for the first
    // column only, and a negative number means the node has none.
    void initStyleOption(QStyleOptionViewItem* opzione, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opzione, indice);
        if (indice.column() != 0 || !modello_->righe()) return;
        const int icona = distinta::iconaNodo(*modello_->righe(), modello_->rigaDi(indice));
        if (icona < 0) return;
        opzione->icon = immagini::Distinta(icona);
        // Without this flag the style ignores the icon set above.
        opzione->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    // The column number of the index is the position in colonne(), so the look-ups follow their
    // field even if the columns are reordered.
    QString campoDi(const QModelIndex& indice) const {
        return modello_->colonne()[size_t(indice.column())].campo;
    }
    // Shows the code followed by the other fields that are not null, and keeps the bare code as
    // item data. Code "M1" with name "Linea" reads "M1 - Linea"; with a null name it reads just
    // "M1".
    static void riempi(QComboBox* combo, const RowSet& righe, const char* codice, const QStringList& altre) {
        for (int i = 0; i < righe.rowCount(); ++i) {
            QStringList testo{righe.at(i, codice).asString()};
            for (const QString& c : altre)
                if (!righe.at(i, c).isNull()) testo << righe.at(i, c).asString();
            combo->addItem(testo.join(QStringLiteral(" - ")), righe.at(i, codice).asString());
        }
    }

    // Not owned. It is used at each paint and edit, so it has to outlive the delegate.
    ModelloDistinta* modello_;
};

// The side-panel fields: the row's field each one edits.
struct DettaglioCampo {
    // Column name in albero_, also stored on the widget so that the handlers know what to write.
    const char* campo;
    // May hold accented letters, hence the fromUtf8 when the label is made.
    const char* titolo;
    const char* nome;
};

// This table drives the editors created in the phase box and, through dettaglioCampoNumerico, how
// their values are parsed and formatted. A numeric field added here needs no other change in the
// panel's code.
const DettaglioCampo DettaglioNumeriFase[] = {
    {"quantita", "Q.tà", "editQuantitaFase"},
    {"percentuale_uomo", "% Uomo", "editPercentualeUomo"},
    {"tempo_di_setup", "Tempo Setup", "editTempoSetup"},
    {"quantita_minima_lavorabile", "Qtà Min Lavorabile", "editQtaMinLavorabile"},
    {"percentuale_uomo_setup", "% Uomo Setup", "editPercentualeUomoSetup"},
    {"quantita_minima_fase_successiva", "Min x Fase Succ", "editMinFaseSucc"},
    {"carico_massimo_rt_default", "Carico Massimo RT", "editCaricoMassimoRT"},
};
// The article's counterpart. The same two names are written out in dettaglioCampoDiFase, so a new
// entry here must be added there too, or it would count as a phase field.
const DettaglioCampo DettaglioNumeriArticolo[] = {
    {"quantita_sfrido", "Qta Sfrido", "editQtaSfrido"},
    {"costo_manipolazione_articolo", "Costo Montaggio", "editCostoMontaggio"},
};
// Name of the dynamic property that ties a widget to its field. mostraCampiDettaglio loads the
// widgets that carry it and skips the rest.
const char* const DettaglioProprietaCampo = "campoDistinta";
const QString DettaglioClasseAllestimento = QStringLiteral("codice_classe_risorsa_allestimento");

// Decides whether a value is parsed as a number on input and formatted as one on display. The two
// flags and the set-up class are in neither table and give false.
bool dettaglioCampoNumerico(const QString& campo) {
    for (const auto& c : DettaglioNumeriFase)
        if (campo == QLatin1String(c.campo)) return true;
    for (const auto& c : DettaglioNumeriArticolo)
        if (campo == QLatin1String(c.campo)) return true;
    return false;
}

// Works by exclusion: whatever is not one of the two article fields belongs to the phase,
// including the flags and the set-up class.
bool dettaglioCampoDiFase(const QString& campo) {
    return campo != QLatin1String("quantita_sfrido") && campo != QLatin1String("costo_manipolazione_articolo");
}

QLineEdit* dettaglioCampoNumero(QGroupBox* gruppo, QFormLayout* f, const DettaglioCampo& c) {
    auto* e = new QLineEdit(gruppo);
    e->setObjectName(c.nome);
    e->setProperty(DettaglioProprietaCampo, QString::fromLatin1(c.campo));
    e->setAlignment(Qt::AlignRight);
    f->addRow(QString::fromUtf8(c.titolo), e);
    return e;
}

QCheckBox* dettaglioCampoFlag(QGroupBox* gruppo, QFormLayout* f, const char* campo, const char* titolo,
                              const char* nome) {
    auto* c = new QCheckBox(QString::fromUtf8(titolo), gruppo);
    c->setObjectName(nome);
    c->setProperty(DettaglioProprietaCampo, QString::fromLatin1(campo));
    f->addRow(c);
    return c;
}

}  // namespace

void TFrameDistintaBase::creaLookup() {
    // setItemDelegate does not take ownership, so the tree is also given as parent to delete the
    // delegate.
    tlDistintaBase->setItemDelegate(new DettaglioDelegatoLookup(modello_, tlDistintaBase));
}

// ---- the side panel's detail ---------------------------------------------------------------------

void TFrameDistintaBase::creaCostiMateriePrime(QWidget* parent, QVBoxLayout* layout) {
    gbCostiMateriePrime = new QGroupBox("Costi Materie Prime", parent);
    gbCostiMateriePrime->setObjectName("gbCostiMateriePrime");
    auto* f = new QFormLayout(gbCostiMateriePrime);
    editCostoStdMP = new QLineEdit(gbCostiMateriePrime);
    editCostoStdMP->setObjectName("editCostoStdMP");
    editCostoPrevMP = new QLineEdit(gbCostiMateriePrime);
    editCostoPrevMP->setObjectName("editCostoPrevMP");
    btnSalvaCostiMP = new QPushButton("Salva", gbCostiMateriePrime);
    btnSalvaCostiMP->setObjectName("btnSalvaCostiMP");
    auto* etichettaStd = new QLabel("Costo Std. MP", gbCostiMateriePrime);
    auto* etichettaPrev = new QLabel("Costo Prev. MP", gbCostiMateriePrime);
    auto* riga = new QHBoxLayout;
    riga->addWidget(editCostoPrevMP);
    riga->addWidget(btnSalvaCostiMP);
    f->addRow(etichettaStd, editCostoStdMP);
    f->addRow(etichettaPrev, riga);
    // Each editor is bound to a column with a currency mask; the row set it works on is supplied
    // later by mostraDettaglioArticolo.
    legamiCosti_ = new LegameCampi(this);
    legamiCosti_->decimale(editCostoStdMP, "costo_standard_mp", formati::mascheraValuta(), etichettaStd);
    legamiCosti_->decimale(editCostoPrevMP, "costo_previsionale_standard_mp", formati::mascheraValuta(),
                           etichettaPrev);
    // Stays hidden until mostraDettaglioArticolo finds the article's data.
    gbCostiMateriePrime->setVisible(false);
    layout->addWidget(gbCostiMateriePrime);
    connect(btnSalvaCostiMP, &QPushButton::clicked, this, [this] { salvaCostiMateriePrime(); });
}

QWidget* TFrameDistintaBase::creaProfili(QWidget* parent) {
    tlProfiliProfessionali = new QTreeWidget(parent);
    tlProfiliProfessionali->setObjectName("gbProfiliProfessionali");
    tlProfiliProfessionali->setHeaderLabels({"Profilo / Operatore", "Descrizione"});
    tlProfiliProfessionali->setRootIsDecorated(true);
    return tlProfiliProfessionali;
}

// Builds two levels from a flat list by opening a new parent whenever the profile code changes.
// Rows of one profile must therefore be adjacent. For example P1/Op1, P1/Op2, P2/null gives P1
// with two children and P2 with none.
void TFrameDistintaBase::mostraProfili(const RowSet& profili) {
    tlProfiliProfessionali->clear();
    QTreeWidgetItem* profilo = nullptr;
    for (int i = 0; i < profili.rowCount(); ++i) {
        const QString codice = profili.at(i, "codice_profilo_professionale").asString();
        if (!profilo || profilo->text(0) != codice)
            profilo = new QTreeWidgetItem(tlProfiliProfessionali,
                                          {codice, profili.at(i, "descrizione_profilo").asString()});
        // A profile without operators still keeps its own line.
        if (profili.at(i, "codice_operatore").isNull()) continue;
        new QTreeWidgetItem(profilo, {profili.at(i, "codice_operatore").asString(),
                                      profili.at(i, "cognome_operatore").asString() + QLatin1Char(' ') +
                                          profili.at(i, "nome_operatore").asString()});
    }
    tlProfiliProfessionali->expandAll();
}

// Brings the panel back to no article: with articoloDettaglio_ empty, salvaCostiMateriePrime
// returns at once, so costs of the article shown before cannot be saved by mistake.
void TFrameDistintaBase::svuotaDettaglio(const QString& testo) {
    labelDettaglio->setText(testo);
    gbCostiMateriePrime->setVisible(false);
    articoloDettaglio_ = RowSet();
    // The binding holds a pointer to articoloDettaglio_, so it is detached before the reload.
    legamiCosti_->impostaRowSet(nullptr);
    legamiCosti_->carica();
    mostraProfili(RowSet());
}

// Starts by clearing the article part, then composes the label from the row, the assembly costs if
// there are any, and the classes allowed for the activity. Line breaks in the text are "\r".
void TFrameDistintaBase::mostraDettaglioFase(int riga) {
    svuotaDettaglio({});
    Connection& db = ConnessionePrincipale();
    auto valore = [&](const char* campo) { return albero_.at(riga, campo).asString(); };
    QString testo = QStringLiteral("Fase %1 - %2\r%3\rTempo Setup: %4")
                        .arg(valore("fase"), valore("codice"), valore("descrizione"), valore("tempo_di_setup"));
    // A job-order tree has no article BOM id: no assembly cost there.
    const RowSet costi =
        tipo_ == distinta::DistintaArticolo && idDistinta_ != 0
            ? supplementiDistinta::CostiMontaggioFase(db, idDistinta_, albero_.at(riga, "fase").asInteger())
            : RowSet();
    // A phase without assembly costs simply has no such line.
    if (!costi.isEmpty())
        testo += QStringLiteral("\rCosti Montaggio Complessivi: %1 - Tempo: %2 %3 - N Art: %4 - N Righe: %5")
                     .arg(costi.at(0, "costo").asString(), costi.at(0, "tempo").asString(),
                          costi.at(0, "codice_unita_misura").asString(), costi.at(0, "quanti_componenti").asString(),
                          costi.at(0, "quanti_componenti_singoli").asString());
    labelDettaglio->setText(testo + QLatin1Char('\r') +
                            distinta::testoDettaglioFase(distinta::classiAmmesse(db, valore("codice"))));
    mostraProfili(distinta::profiliAmmessi(db, valore("codice")));
}

// Code and revision are kept in members because salvaCostiMateriePrime later writes with them, so
// they must always be set together with articoloDettaglio_.
void TFrameDistintaBase::mostraDettaglioArticolo(int riga) {
    const QVariant rev = albero_.value(riga, "revisione");
    codiceDettaglio_ = albero_.at(riga, "codice").asString();
    // A null revision is passed on as -1, which keeps it apart from a real revision 0.
    revisioneDettaglio_ = valori::nullo(rev) ? -1 : Campo(rev).asInteger();
    mostraProfili(RowSet());
    articoloDettaglio_ = distinta::dettaglioArticolo(ConnessionePrincipale(), codiceDettaglio_, revisioneDettaglio_);
    labelDettaglio->setText(QStringLiteral("Articolo %1 Rev. %2\r%3\r%4")
                                .arg(codiceDettaglio_, albero_.at(riga, "revisione1").asString(),
                                     albero_.at(riga, "descrizione").asString(),
                                     distinta::testoDettaglioArticolo(articoloDettaglio_)));
    const bool esiste = !articoloDettaglio_.isEmpty();
    gbCostiMateriePrime->setVisible(esiste);
    // The binding gets the address of the member, not a copy: what is typed ends up in
    // articoloDettaglio_, where the save reads it.
    legamiCosti_->impostaRowSet(esiste ? &articoloDettaglio_ : nullptr);
    legamiCosti_->carica();
    // The raw-material cost of an article that has its own BOM comes from that BOM.
    const bool generaDistinta = esiste && articoloDettaglio_.at(0, "genera_distinta").asBoolean();
    const bool modificabile = esiste && !generaDistinta && !solaLettura_ && !isReadOnly_;
    legamiCosti_->impostaSolaLettura(!modificabile);
    for (QLineEdit* e : {editCostoStdMP, editCostoPrevMP})
        Stili::applica(e, modificabile ? "StileControlli" : "StileControlliReadOnly");
    // The button's state doubles as the permission to save, since salvaCostiMateriePrime tests it
    // instead of working out the conditions again.
    btnSalvaCostiMP->setEnabled(modificabile);
}

void TFrameDistintaBase::salvaCostiMateriePrime() {
    if (articoloDettaglio_.isEmpty() || !btnSalvaCostiMP->isEnabled()) return;
    // The value still being typed must reach articoloDettaglio_ before it is read below. If the
    // editor refuses it, nothing is saved.
    if (!legamiCosti_->confermaEditorAttivo()) return;
    try {
        supplementiDistinta::SalvaCostiMateriePrime(ConnessionePrincipale(), codiceDettaglio_, revisioneDettaglio_,
                                                    articoloDettaglio_.value(0, "costo_previsionale_standard_mp"),
                                                    articoloDettaglio_.value(0, "costo_standard_mp"));
    } catch (const EKvaError& e) {
        // After a failed save the typed costs stay in the panel and remain pending, so the user
        // can correct them and press the button again.
        KvaMessageDialog::MessaggioDlg(e.messaggio(), KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
        return;
    }
    // Reached only once the database has accepted the values, which then stop counting as pending
    // changes.
    articoloDettaglio_.commitUpdates();
}

// ---- the side panel's editable fields ------------------------------------------------------------

void TFrameDistintaBase::creaCampiDettaglio(QWidget* parent, QVBoxLayout* layout) {
    gbCampiFase = new QGroupBox("Fase", parent);
    gbCampiFase->setObjectName("gbCampiFase");
    auto* ff = new QFormLayout(gbCampiFase);
    // Collects the editors of both boxes, so that one loop below connects them all.
    QList<QLineEdit*> numeri;
    for (const auto& c : DettaglioNumeriFase) numeri << dettaglioCampoNumero(gbCampiFase, ff, c);
    QList<QCheckBox*> flag{
        dettaglioCampoFlag(gbCampiFase, ff, "flag_campionatura", "Fase Saltabile", "cbFaseSaltabile"),
        dettaglioCampoFlag(gbCampiFase, ff, "flag_prevede_allestimento", "Prevede Allestimento",
                           "cbPrevedeAllestimento")};
    auto* classe = new QComboBox(gbCampiFase);
    classe->setObjectName("cbClasseAllestimento");
    // The combo is not in the tables, so it gets its property by hand; without it
    // mostraCampiDettaglio would never load it.
    classe->setProperty(DettaglioProprietaCampo, DettaglioClasseAllestimento);
    ff->addRow("Classi Ris. Tecnologiche Allestimento", classe);
    gbCampiArticolo = new QGroupBox("Articolo", parent);
    gbCampiArticolo->setObjectName("gbCampiArticolo");
    auto* fa = new QFormLayout(gbCampiArticolo);
    for (const auto& c : DettaglioNumeriArticolo) numeri << dettaglioCampoNumero(gbCampiArticolo, fa, c);
    for (QGroupBox* g : {gbCampiFase, gbCampiArticolo}) {
        g->setVisible(false);
        layout->addWidget(g);
    }
    for (QLineEdit* e : numeri)
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // Once per typed value: an error dialog taking the focus finishes the editing again.
            if (!e->isModified()) return;
            e->setModified(false);
            // A refused or unchanged value shows the row's value again.
            if (!ModificaCampoDettaglio(e->property(DettaglioProprietaCampo).toString(), e->text()))
                mostraCampiDettaglio(RigaCorrente());
        });
    // clicked comes from the user only, whereas toggled would also fire when the panel itself sets
    // the box.
    for (QCheckBox* c : flag)
        connect(c, &QCheckBox::clicked, this, [this, c](bool v) {
            if (!ModificaCampoDettaglio(c->property(DettaglioProprietaCampo).toString(), v))
                mostraCampiDettaglio(RigaCorrente());
        });
    // activated, unlike currentIndexChanged, is not emitted when the code changes the index.
    connect(classe, &QComboBox::activated, this, [this, classe] {
        if (!ModificaCampoDettaglio(DettaglioClasseAllestimento, classe->currentData()))
            mostraCampiDettaglio(RigaCorrente());
    });
    // A tree cell edit of the quantity or "% Uomo" shows in the fields too.
    connect(modello_, &QAbstractItemModel::dataChanged, this, [this] {
        // isHidden is true only for a box hidden explicitly, so the refresh also happens while the
        // panel's window or tab is not on screen. During a load caricando_ suppresses it.
        if (!caricando_ && (!gbCampiFase->isHidden() || !gbCampiArticolo->isHidden()))
            mostraCampiDettaglio(RigaCorrente());
    });
}

// Single rule for what may be edited, used both to enable the widgets and to refuse a change. Rows
// at level 2 or deeper are read-only. At level 1, a phase accepts "tempo_di_setup" but not
// "quantita_sfrido", and an article the reverse.
bool TFrameDistintaBase::campoDettaglioModificabile(int riga, const QString& campo) const {
    if (riga < 0 || solaLettura_ || isReadOnly_ || albero_.at(riga, "livello").asInteger() >= 2) return false;
    const int tipo = distinta::tipoNodo(albero_, riga);
    if (tipo == distinta::NodoFase) return dettaglioCampoDiFase(campo);
    // A job order's components keep no assembly cost.
    if (campo == QLatin1String("costo_manipolazione_articolo")) return tipo_ == distinta::DistintaArticolo;
    return tipo == distinta::NodoArticolo && !dettaglioCampoDiFase(campo);
}

// Shows the box that suits the row's type and reloads its widgets from albero_. Also called after
// a refused edit, to put the stored value back in place of the typed one.
void TFrameDistintaBase::mostraCampiDettaglio(int riga) {
    // With no current row the type is -1, so that albero_ is not read with a negative index.
    const int tipo = riga < 0 ? -1 : distinta::tipoNodo(albero_, riga);
    gbCampiFase->setVisible(tipo == distinta::NodoFase);
    gbCampiArticolo->setVisible(tipo == distinta::NodoArticolo);
    QGroupBox* gruppo = tipo == distinta::NodoFase ? gbCampiFase : tipo == distinta::NodoArticolo ? gbCampiArticolo
                                                                                                 : nullptr;
    if (!gruppo) return;
    // Only the phase box contains this combo; for an article the result is null and the list is
    // not read.
    auto* classe = gruppo->findChild<QComboBox*>("cbClasseAllestimento");
    if (classe) {
        // The list is rebuilt before the loop below, which needs the entries in place to find the
        // row's code.
        const QSignalBlocker blocco(classe);
        classe->clear();
        classe->addItem(QString(), QVariant());
        const RowSet classi = distinta::classiRisorse(ConnessionePrincipale());
        for (int i = 0; i < classi.rowCount(); ++i)
            classe->addItem(classi.at(i, "codice_classe_risorsa").asString() + QStringLiteral(" - ") +
                                classi.at(i, "descrizione_classe_risorsa").asString(),
                            classi.at(i, "codice_classe_risorsa").asString());
    }
    for (QWidget* w : gruppo->findChildren<QWidget*>()) {
        const QString campo = w->property(DettaglioProprietaCampo).toString();
        // findChildren also returns labels and the inner parts of the combo, which carry no field
        // name.
        if (campo.isEmpty()) continue;
        // Keeps the values set here from being taken for edits by the user.
        const QSignalBlocker blocco(w);
        const QVariant valore = albero_.value(riga, campo);
        const bool modificabile = campoDettaglioModificabile(riga, campo);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // setText also resets the modified flag, so leaving a field that was only reloaded
            // does not start a change.
            e->setText(dettaglioCampoNumerico(campo) ? distinta::testoNumero(valore)
                       : valori::nullo(valore)        ? QString()
                                                      : Campo(valore).asString());
            e->setReadOnly(!modificabile);
            Stili::applica(e, modificabile ? "StileControlli" : "StileControlliReadOnly");
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            // A null flag shows as not ticked.
            c->setChecked(!valori::nullo(valore) && Campo(valore).asBoolean());
            c->setEnabled(modificabile);
        } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
            // A null or unlisted code selects the empty first entry.
            cb->setCurrentIndex(std::max(0, cb->findData(Campo(valore).asString())));
            cb->setEnabled(modificabile);
        }
    }
}

// Changes one field of the current row and returns true only if the row was really changed. False
// covers a field that is not editable, a text that is not a number, an unchanged value and a
// refusal by applica; the widgets' handlers then reload the fields. Typing "abc" in a quantity
// shows the error and leaves albero_ as it was.
bool TFrameDistintaBase::ModificaCampoDettaglio(const QString& campo, const QVariant& valore) {
    const int riga = RigaCorrente();
    if (!campoDettaglioModificabile(riga, campo)) return false;
    QVariant nuovo = valore;
    if (dettaglioCampoNumerico(campo)) {
        const std::optional<QVariant> numero = distinta::valoreNumerico(valore);
        if (!numero) {
            KvaMessageDialog::MessaggioDlg(QStringLiteral("'%1' non è un valore numerico valido")
                                               .arg(Campo(valore).asString().trimmed()),
                                           KvaMessageDialog::TipoErrore, KvaMessageDialog::Ok);
            return false;
        }
        // From here on the parsed number is used, so the comparison and the row see a number
        // rather than the typed text.
        nuovo = *numero;
    } else if (campo == DettaglioClasseAllestimento && Campo(valore).asString().isEmpty()) {
        // The combo's empty entry is stored as null, not as an empty code.
        nuovo = QVariant();
    }
    // Compared after the conversion above, so that leaving a value as it was does not go through
    // applica.
    if (valori::uguali(albero_.value(riga, campo), nuovo)) return false;
    // The write is passed as a function so that applica decides whether and when it runs; it
    // returns the row it touched.
    const bool fatto = applica("UPDATE", riga, distinta::tipoNodo(albero_, riga), campo, [&] {
        albero_.setValue(riga, campo, nuovo);
        return riga;
    });
    if (!fatto) return false;
    const QModelIndex i = modello_->indiceDi(riga);
    // The fields follow through the model's dataChanged.
    emit modello_->dataChanged(i, i.siblingAtColumn(modello_->columnCount() - 1));
    return true;
}
