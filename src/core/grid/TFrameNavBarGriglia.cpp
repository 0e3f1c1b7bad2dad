/*
 * Builds a bar of collapsible command groups beside a grid and carries out the commands on the
 * bound grid or, for adding and deleting only, on QueryAlternativa when no grid is bound. Each
 * command is a QAction: a group shows it as a tool button, and its triggered signal leads to a
 * handler here. Groups and bar open and close through checkable buttons whose toggled signal calls
 * a slot; calling the slot directly first brings the button into line. An event filter on the bar
 * refits its width when its content changes.
 */
#include "core/grid/TFrameNavBarGriglia.h"
#include "core/Stili.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/grid/Esportazione.h"
#include "core/grid/KvaGriglia.h"
#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

// ---- GruppoNavBar ------------------------------------------------------------

GruppoNavBar::GruppoNavBar(const QString& nome, const QString& didascalia, QWidget* parent) : QWidget(parent) {
    setObjectName(nome);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    intestazione_ = new QToolButton(this);
    intestazione_->setText(didascalia);
    intestazione_->setCheckable(true);
    intestazione_->setChecked(true);
    intestazione_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    intestazione_->setArrowType(Qt::DownArrow);
    intestazione_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = intestazione_->font();
    f.setBold(true);
    intestazione_->setFont(f);
    contenuto_ = new QWidget(this);
    layoutContenuto_ = new QVBoxLayout(contenuto_);
    layoutContenuto_->setContentsMargins(4, 2, 4, 4);
    layoutContenuto_->setSpacing(1);
    layout->addWidget(intestazione_);
    layout->addWidget(contenuto_);
    // Connected last, when the content widget exists; the setChecked above therefore runs no slot.
    connect(intestazione_, &QToolButton::toggled, this, &GruppoNavBar::impostaEspanso);
}

// A position of -1 makes insertWidget append.
void GruppoNavBar::aggiungiVoce(QAction* voce) { inserisciVoce(-1, voce); }

void GruppoNavBar::inserisciVoce(int posizione, QAction* voce) {
    auto* b = new QToolButton(contenuto_);
    // The button's name comes from the action's, as in "nbiStampaPulsante" for "nbiStampa", so the
    // action must be named before it is added.
    b->setObjectName(voce->objectName() + QStringLiteral("Pulsante"));
    // The button takes its text, icon and enabled state from the action, and a click triggers it.
    // Visibility is not included, hence the connection below.
    b->setDefaultAction(voce);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 6px;"));
    // A hidden item (rights, or the window's choice) takes its button away.
    b->setVisible(voce->isVisible());
    // With the button as context, the connection ends when either the button or the action is
    // destroyed.
    connect(voce, &QAction::changed, b, [b, voce] { b->setVisible(voce->isVisible()); });
    layoutContenuto_->insertWidget(posizione, b);
}

QList<QAction*> GruppoNavBar::voci() const {
    QList<QAction*> v;
    // A control placed in the group is skipped because it is no tool button with a default action.
    // Items hidden at the moment are still listed.
    for (int i = 0; i < layoutContenuto_->count(); ++i)
        if (auto* b = qobject_cast<QToolButton*>(layoutContenuto_->itemAt(i)->widget()); b && b->defaultAction())
            v << b->defaultAction();
    return v;
}

void GruppoNavBar::impostaControllo(QWidget* controllo) {
    // The group takes ownership, so the caller may create the control without a parent. It goes
    // below whatever the group already holds.
    controllo->setParent(contenuto_);
    layoutContenuto_->addWidget(controllo);
}

void GruppoNavBar::impostaEspanso(bool v) {
    // setChecked emits toggled, which enters this method again; the second time the states agree,
    // and that ends the recursion.
    if (intestazione_->isChecked() != v) intestazione_->setChecked(v);
    intestazione_->setArrowType(v ? Qt::DownArrow : Qt::RightArrow);
    contenuto_->setVisible(v);
}

bool GruppoNavBar::espanso() const { return intestazione_->isChecked(); }

// ---- TFrameNavBarGriglia -----------------------------------------------------

namespace {
// In pixels: the bar's first width and the floor adattaLarghezza keeps to.
constexpr int LarghezzaBarra = 140;
}

TFrameNavBarGriglia::TFrameNavBarGriglia(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameNavBarGriglia"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    splitterNavBar = new QToolButton(this);
    splitterNavBar->setObjectName(QStringLiteral("splitterNavBar"));
    splitterNavBar->setCheckable(true);
    splitterNavBar->setChecked(true);
    splitterNavBar->setArrowType(Qt::RightArrow);
    splitterNavBar->setAutoRaise(true);
    splitterNavBar->setFixedWidth(8);
    splitterNavBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(splitterNavBar);

    dxNavBar1 = new QWidget(this);
    dxNavBar1->setObjectName(QStringLiteral("dxNavBar1"));
    auto* barra = new QVBoxLayout(dxNavBar1);
    barra->setContentsMargins(2, 2, 2, 2);
    barra->setSpacing(2);
    layout->addWidget(dxNavBar1);
    // A narrow bar beside the grid, as wide as its longest item: a caption
    // set later (a window's own command, a legend) widens it again.
    dxNavBar1->setFixedWidth(LarghezzaBarra);
    dxNavBar1->installEventFilter(this);
    // Maximum keeps the frame from growing past its size hint, so spare width goes to what stands
    // beside it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);

    auto voce = [this](const char* nome, const QString& testo) {
        auto* a = new QAction(testo, this);
        a->setObjectName(QString::fromLatin1(nome));
        return a;
    };
    nbiAggiungi = voce("nbiAggiungi", QStringLiteral("Aggiungi"));
    nbiElimina = voce("nbiElimina", QStringLiteral("Elimina"));
    nbiStampa = voce("nbiStampa", QStringLiteral("Stampa"));
    nbiEsportaCSV = voce("nbiEsportaCSV", QStringLiteral("EsportaCSV"));
    nbiEsportaXLS = voce("nbiEsportaXLS", QStringLiteral("Esporta Excel"));
    nbiAdatta = voce("nbiAdatta", QStringLiteral("Adatta"));
    for (size_t i = 0; i < nbiAusiliario.size(); ++i) {
        // Names count from 1 and the array from 0, so nbiAusiliario[0] is "nbiAusiliario1". The
        // name also serves as caption until a window sets another.
        const QByteArray nome = "nbiAusiliario" + QByteArray::number(qsizetype(i + 1));
        nbiAusiliario[i] = voce(nome.constData(), QString::fromLatin1(nome));
    }

    nbgRighe = new GruppoNavBar(QStringLiteral("nbgRighe"), QStringLiteral("Righe"), dxNavBar1);
    nbgRighe->aggiungiVoce(nbiAggiungi);
    nbgRighe->aggiungiVoce(nbiElimina);
    nbgStampe = new GruppoNavBar(QStringLiteral("nbgStampe"), QStringLiteral("Stampe"), dxNavBar1);
    nbgStampe->aggiungiVoce(nbiStampa);
    nbgStampe->aggiungiVoce(nbiEsportaCSV);
    nbgStampe->aggiungiVoce(nbiEsportaXLS);
    nbgGriglia = new GruppoNavBar(QStringLiteral("nbgGriglia"), QStringLiteral("Griglia"), dxNavBar1);
    nbgGriglia->aggiungiVoce(nbiAdatta);
    nbgGriglia->impostaEspanso(false);

    nbgLegenda = new GruppoNavBar(QStringLiteral("nbgLegenda"), QStringLiteral("Legenda"), dxNavBar1);
    // Created without a parent, which impostaControllo supplies.
    nbgLegendaControl = new QWidget;
    nbgLegendaControl->setObjectName(QStringLiteral("nbgLegendaControl"));
    auto* griglia = new QGridLayout(nbgLegendaControl);
    griglia->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < shapeLegenda.size(); ++i) {
        shapeLegenda[i] = new QFrame(nbgLegendaControl);
        shapeLegenda[i]->setObjectName(QStringLiteral("shapeLegenda%1").arg(i + 1));
        shapeLegenda[i]->setFixedSize(16, 16);
        shapeLegenda[i]->setFrameShape(QFrame::Box);
        // ImpostaLegenda colours a shape through its palette's Window role, which is painted only
        // with this flag on.
        shapeLegenda[i]->setAutoFillBackground(true);
        griglia->addWidget(shapeLegenda[i], int(i), 0);
    }
    for (size_t i = 0; i < imageLegenda.size(); ++i) {
        imageLegenda[i] = new QLabel(nbgLegendaControl);
        imageLegenda[i]->setObjectName(QStringLiteral("imageLegenda%1").arg(i + 1));
        imageLegenda[i]->setFixedSize(16, 16);
        // Images follow the shapes in column 0: shapes take rows 0 to 4 and images rows 5 to 7.
        // The eight labels fill column 1, so the sixth label stands beside the first image.
        griglia->addWidget(imageLegenda[i], int(shapeLegenda.size() + i), 0);
    }
    for (size_t i = 0; i < labelLegenda.size(); ++i) {
        labelLegenda[i] = new QLabel(nbgLegendaControl);
        labelLegenda[i]->setObjectName(QStringLiteral("labelLegenda%1").arg(i + 1));
        griglia->addWidget(labelLegenda[i], int(i), 1);
    }
    nbgLegenda->impostaControllo(nbgLegendaControl);
    nbgLegenda->hide();

    nbgAusiliario1 = new GruppoNavBar(QStringLiteral("nbgAusiliario1"), QString(), dxNavBar1);
    nbgAusiliario1Control = new QWidget;
    nbgAusiliario1Control->setObjectName(QStringLiteral("nbgAusiliario1Control"));
    nbgAusiliario1->impostaControllo(nbgAusiliario1Control);
    nbgAusiliario1->hide();
    nbgAusiliario2 = new GruppoNavBar(QStringLiteral("nbgAusiliario2"), QString(), dxNavBar1);
    nbgAusiliario2->hide();

    // The order of this list is the order on the bar from top to bottom. The stretch after it
    // keeps the groups at the top when some are closed or hidden.
    for (GruppoNavBar* g : {nbgRighe, nbgStampe, nbgGriglia, nbgLegenda, nbgAusiliario1, nbgAusiliario2})
        barra->addWidget(g);
    barra->addStretch(1);

    // Each item has its own connection, so a window can detach one handler and leave the others
    // working.
    connect(nbiAggiungi, &QAction::triggered, this, &TFrameNavBarGriglia::nbiAggiungiClick);
    connect(nbiElimina, &QAction::triggered, this, &TFrameNavBarGriglia::nbiEliminaClick);
    connect(nbiStampa, &QAction::triggered, this, &TFrameNavBarGriglia::nbiStampaClick);
    connect(nbiAdatta, &QAction::triggered, this, &TFrameNavBarGriglia::nbiAdattaClick);
    connect(nbiEsportaXLS, &QAction::triggered, this, &TFrameNavBarGriglia::nbiEsportaXLSClick);
    connect(nbiEsportaCSV, &QAction::triggered, this, &TFrameNavBarGriglia::nbiEsportaCSVClick);
    connect(splitterNavBar, &QToolButton::toggled, this, &TFrameNavBarGriglia::ApriChiudi);
}

void TFrameNavBarGriglia::ApriChiudi(bool aperta) {
    // Same guard as in GruppoNavBar::impostaEspanso: the nested call made by toggled finds the
    // states equal and goes no further.
    if (splitterNavBar->isChecked() != aperta) splitterNavBar->setChecked(aperta);
    splitterNavBar->setArrowType(aperta ? Qt::RightArrow : Qt::LeftArrow);
    // Only the inner bar is hidden; the splitter's button stays in view so the bar can be opened
    // again.
    dxNavBar1->setVisible(aperta);
    if (aperta) {
        // Realign the groups to the width the bar gets back.
        dxNavBar1->adjustSize();
        updateGeometry();
    }
}

void TFrameNavBarGriglia::ImpostaLegenda(const QList<VoceLegenda>& voci) {
    for (size_t i = 0; i < shapeLegenda.size(); ++i) {
        // Entries past the fifth are ignored, and shapes without an entry are hidden. With two
        // entries, rows 0 and 1 are filled and rows 2 to 4 hidden; the lines after the loop hide
        // the last three labels and the images. A later call with more entries shows the shapes
        // again.
        const bool usata = qsizetype(i) < voci.size();
        shapeLegenda[i]->setVisible(usata);
        labelLegenda[i]->setVisible(usata);
        if (!usata) continue;
        QPalette p = shapeLegenda[i]->palette();
        p.setColor(QPalette::Window, voci[qsizetype(i)].colore);
        shapeLegenda[i]->setPalette(p);
        labelLegenda[i]->setText(voci[qsizetype(i)].testo);
    }
    for (size_t i = shapeLegenda.size(); i < labelLegenda.size(); ++i) labelLegenda[i]->hide();
    for (QLabel* x : imageLegenda) x->hide();
    nbgLegenda->show();
    adattaLarghezza();
}

void TFrameNavBarGriglia::adattaLarghezza() {
    const QMargins barra = dxNavBar1->layout()->contentsMargins();
    int serve = 0;
    for (const GruppoNavBar* g : dxNavBar1->findChildren<GruppoNavBar*>(Qt::FindDirectChildrenOnly))
        if (!g->isHidden()) serve = qMax(serve, g->sizeHint().width());
    // The bar's own margins are added to the widest group. A hint of 150 with margins of 2 on each
    // side gives 154; a hint of 100 gives 104, which is raised to 140.
    dxNavBar1->setFixedWidth(qMax(LarghezzaBarra, serve + barra.left() + barra.right()));
}

bool TFrameNavBarGriglia::eventFilter(QObject* oggetto, QEvent* evento) {
    // The groups' content changed (a caption, an item shown): the layout
    // asks again, before it lays the bar out.
    if (oggetto == dxNavBar1 && (evento->type() == QEvent::LayoutRequest || evento->type() == QEvent::Show))
        adattaLarghezza();
    return QWidget::eventFilter(oggetto, evento);
}

TFrameNavBarGriglia* TFrameNavBarGriglia::ImpostaGriglia(KvaGriglia* griglia) {
    // A later call replaces the binding. The pointer clears itself when the grid is destroyed,
    // which is why each handler tests it. Returning the bar lets the caller chain.
    griglia_ = griglia;
    return this;
}

QColor TFrameNavBarGriglia::ColoreStile(const QString& stile) { return Stili::coloreLegenda(stile); }

void TFrameNavBarGriglia::nbiAggiungiClick() {
    // A read-only grid stops here, and QueryAlternativa is not tried in its place. With neither a
    // grid nor an alternative row set the click does nothing.
    if (griglia_ && griglia_->modello()->solaLettura()) return;
    if (griglia_) {
        const int riga = griglia_->modello()->aggiungiRiga();
        griglia_->impostaRigaCorrente(riga);
    } else if (QueryAlternativa) {
        QueryAlternativa->setCursore(QueryAlternativa->appendRow());
    }
}

void TFrameNavBarGriglia::nbiEliminaClick() {
    if (griglia_ && griglia_->modello()->solaLettura()) return;
    // A lambda, so that the question is asked only after the checks below have found a row to
    // delete.
    auto conferma = [] {
        return KvaMessageDialog::MessaggioDlg(QStringLiteral("Eliminare la riga selezionata?"),
                                              KvaMessageDialog::TipoConferma,
                                              KvaMessageDialog::Si | KvaMessageDialog::No) == KvaMessageDialog::EsitoSi;
    };
    if (griglia_) {
        RowSet* rs = griglia_->rowSet();
        // A grid with rows always has a current row, unless a group row is focused.
        const int riga = griglia_->rigaCorrente();
        // The negative row is the case of a focused group row: nothing is deleted and nothing
        // asked.
        if (!rs || rs->rowCount() == 0 || riga < 0) return;
        if (!conferma()) return;
        // A row appended and never saved just goes: RowSet::deleteRow drops
        // inserted rows and keeps the others as pending deletions.
        griglia_->modello()->eliminaRiga(riga);
    } else if (QueryAlternativa && QueryAlternativa->rowCount() > 0) {
        if (!conferma()) return;
        // The cursor may lie outside the rows: among three rows, -1 becomes 0 and 5 becomes 2. The
        // row count tested above keeps the upper bound from falling below the lower one, which
        // std::clamp requires.
        const int riga = std::clamp(QueryAlternativa->cursore(), 0, QueryAlternativa->rowCount() - 1);
        QueryAlternativa->deleteRow(riga);
        // The cursor stays at the same position, now the following row, or steps back at the end:
        // if deleting row 2 leaves two rows it goes to 1, and if none are left it becomes -1.
        QueryAlternativa->setCursore(std::min(riga, QueryAlternativa->rowCount() - 1));
    }
}

// StampaGriglia is virtual, so a subclass that overrides it changes what the item does too.
void TFrameNavBarGriglia::nbiStampaClick() { StampaGriglia(); }

void TFrameNavBarGriglia::nbiAdattaClick() {
    // The item is a switch: each click turns the automatic width on or off.
    if (griglia_) griglia_->impostaLarghezzaAutomatica(!griglia_->larghezzaAutomatica());
}

void TFrameNavBarGriglia::nbiEsportaXLSClick() {
    if (!griglia_) return;
    const QString file = ChiediFileSalva(QStringLiteral("Esporta Excel"), QStringLiteral("Excel(*.xlsx)"));
    // An empty name means no file was chosen, so nothing is exported.
    if (file.isEmpty()) return;
    griglia_->esportaXLSX(esportazione::conEstensione(file, QStringLiteral("xlsx")));
}

void TFrameNavBarGriglia::nbiEsportaCSVClick() {
    if (!griglia_) return;
    const QString file = ChiediFileSalva(QStringLiteral("Esporta CSV"), QStringLiteral("CSV(*.csv)"));
    if (file.isEmpty()) return;
    griglia_->esportaCSV(esportazione::conEstensione(file, QStringLiteral("csv")));
}

void TFrameNavBarGriglia::StampaGriglia() {
    if (!griglia_) return;
    // The preview gets the top-level window rather than this narrow bar, and the title last set
    // with ImpostaTitoloStampa.
    esportazione::anteprima(window(), griglia_->tabellaEsportazione(), titoloStampa_);
}
