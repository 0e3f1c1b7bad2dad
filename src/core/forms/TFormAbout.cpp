/*
 * Builds a small fixed-size dialog with a logo, two version labels and two links. The constructor
 * creates the widgets but leaves both version labels empty; showEvent fills them at each show, so
 * the database version follows the connection of that moment. Clicking a link runs a method that
 * opens the matching constant through ApriUrl. MDPrincipale may be null here, and both the
 * constructor and showEvent have a fallback for that.
 */
#include "core/forms/TFormAbout.h"
#include "core/Dialoghi.h"
#include "core/forms/TFormLogIn.h"
#include "core/TMDPrincipale.h"
#include "shared_units/KvaUtils.h"
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

const QString TFormAbout::Produttore = QStringLiteral("Quorvel srl");
const QString TFormAbout::IndirizzoWeb = QStringLiteral("https://www.quorvel.example");
const QString TFormAbout::IndirizzoEmail = QStringLiteral("info@quorvel.example");

namespace {
// The href is only a placeholder that makes the label emit linkActivated; the caller must connect
// that signal, or a click does nothing. The text is escaped because the label reads it as rich
// text.
QLabel* collegamento(const QString& testo, const QString& nome, QWidget* parent) {
    auto* l = new QLabel("<a href=\"#\">" + testo.toHtmlEscaped() + "</a>", parent);
    l->setObjectName(nome);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}
}  // namespace

TFormAbout::TFormAbout(QWidget* owner) : QDialog(owner) {
    setObjectName("FormAbout");
    setWindowTitle("About");
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    ImageLogoLogin_ = new QLabel(this);
    ImageLogoLogin_->setObjectName("ImageLogoLogin");
    ImageLogoLogin_->setAlignment(Qt::AlignCenter);
    const QString cartella = MDPrincipale ? MDPrincipale->PercorsoEseguibile : QCoreApplication::applicationDirPath();
    const QString nome = MDPrincipale ? MDPrincipale->NomeEseguibile : QString();
    // A missing logo leaves the place empty; the window opens all the same.
    if (const QString logo = TFormLogIn::FileLogo(cartella, nome); QFile::exists(logo))
        ImageLogoLogin_->setPixmap(QPixmap(logo));

    lblVersione_ = new QLabel(this);
    lblVersione_->setObjectName("lblVersione");
    lblVersioneDB_ = new QLabel(this);
    lblVersioneDB_->setObjectName("lblVersioneDB");

    auto* griglia = new QGridLayout;
    griglia->addWidget(new QLabel("Versione :", this), 0, 0);
    griglia->addWidget(lblVersione_, 0, 1);
    griglia->addWidget(new QLabel("Versione DB :", this), 1, 0);
    griglia->addWidget(lblVersioneDB_, 1, 1);
    griglia->addWidget(new QLabel("Prodotto da :", this), 2, 0);
    griglia->addWidget(new QLabel(Produttore, this), 2, 1);
    griglia->addWidget(new QLabel("Web:", this), 3, 0);
    QLabel* web = collegamento(IndirizzoWeb, "cxLabel7", this);
    griglia->addWidget(web, 3, 1);
    griglia->addWidget(new QLabel("Email:", this), 4, 0);
    QLabel* mail = collegamento(IndirizzoEmail, "cxLabel8", this);
    griglia->addWidget(mail, 4, 1);
    connect(web, &QLabel::linkActivated, this, [this] { cxLabel7Click(); });
    connect(mail, &QLabel::linkActivated, this, [this] { cxLabel8Click(); });

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("btnAggiornaPeriodo");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(ImageLogoLogin_);
    colonna->addLayout(griglia);
    colonna->addWidget(ok, 0, Qt::AlignRight);
    // Ties the window to the layout's size hint: it grows when showEvent sets longer texts, and
    // the user cannot resize it.
    colonna->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormAbout::showEvent(QShowEvent* evento) {
    // This text stays when the data module is missing or DB2 is not connected. The null test has
    // to come first, as DB2 is a member of the module.
    QString versioneDB = QStringLiteral("(NON CONNESSO)");
    if (MDPrincipale && MDPrincipale->DB2.connesso())
        versioneDB = MDPrincipale->DB2.scalar<QString>("SELECT max(versione) from db_info");
    lblVersioneDB_->setText(versioneDB);
    lblVersione_->setText("Version " + KvaUtils::GetExeVersion());
    QDialog::showEvent(evento);
}

// Both getters read the labels, so they give empty strings until the window has been shown once.
QString TFormAbout::TestoVersione() const { return lblVersione_->text(); }
QString TFormAbout::TestoVersioneDB() const { return lblVersioneDB_->text(); }

void TFormAbout::cxLabel7Click() { ApriUrl(QUrl(IndirizzoWeb)); }
// The constant is also the visible link text, so the scheme is added only here.
void TFormAbout::cxLabel8Click() { ApriUrl(QUrl("mailto:" + IndirizzoEmail)); }
