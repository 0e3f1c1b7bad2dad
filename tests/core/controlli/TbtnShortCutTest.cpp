/*
 * Checks a small button that attaches itself to the end of an editor and runs an action on the
 * editor's text. On construction it takes its room from the editor, either by fixed geometry or by
 * sharing a layout cell. A click passes the button to the action, which reads the editor through
 * it, and the action can be replaced later without moving anything.
 */
#include "core/controlli/TbtnShortCut.h"
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(BtnShortCut, SiPosaAllaFineDellEditorPiuStretto) {
    QWidget finestra;
    finestra.resize(400, 100);
    auto* edit = new QLineEdit(&finestra);
    edit->setObjectName("editCodice");
    edit->setGeometry(10, 20, 150, 24);
    // Declared after the window, so it is destroyed first and takes itself out of its parent; the
    // other way round the window would delete an object on the stack.
    TbtnShortCut pulsante(&finestra, edit, [](TbtnShortCut*) {});
    // The editor gives up 20 of its 150 pixels to the button.
    EXPECT_EQ(edit->geometry(), QRect(10, 20, 130, 24));
    EXPECT_EQ(pulsante.parentWidget(), &finestra);
    // The button overlaps the editor's new right edge by 2 pixels and sits 1 pixel inside its top
    // and bottom: y is 20 + 1, height 24 - 2.
    EXPECT_EQ(pulsante.geometry(), QRect(10 + 130 - 2, 21, 20, 22));
    EXPECT_TRUE(pulsante.autoRaise());
}

TEST(BtnShortCut, IlClicEsegueLAzioneSoloConTesto) {
    QWidget finestra;
    auto* edit = new QLineEdit(&finestra);
    edit->setGeometry(0, 0, 120, 22);
    QStringList aperti;
    TbtnShortCut pulsante(&finestra, edit, [&](TbtnShortCut* sender) {
        aperti << static_cast<QLineEdit*>(sender->Editor())->text();
    });
    finestra.show();

    // The editor is still empty, so the click must not reach the action.
    QTest::mouseClick(&pulsante, Qt::LeftButton);
    EXPECT_TRUE(aperti.isEmpty());

    edit->setText("ART001");
    QTest::mouseClick(&pulsante, Qt::LeftButton);
    EXPECT_EQ(aperti, QStringList({"ART001"}));

    // The delivery-note window points the same button at another window.
    QStringList fornitori;
    pulsante.ImpostaAzione([&](TbtnShortCut* sender) { fornitori << sender->TestoEditor(); });
    QTest::mouseClick(&pulsante, Qt::LeftButton);
    // Still one entry: the new action replaces the old one and isn't added to it.
    EXPECT_EQ(aperti, QStringList({"ART001"}));
    EXPECT_EQ(fornitori, QStringList({"ART001"}));
    // 120 - 20; a second placement would have left 80.
    EXPECT_EQ(edit->width(), 100);   // placed once, not again
}

TEST(BtnShortCut, InUnLayoutDividonoLaCella) {
    QWidget finestra;
    auto* riga = new QHBoxLayout(&finestra);
    auto* edit = new QLineEdit(&finestra);
    riga->addWidget(edit);
    int aperture = 0;
    auto* pulsante = new TbtnShortCut(&finestra, edit, [&](TbtnShortCut*) { ++aperture; });
    finestra.resize(300, 40);
    finestra.show();
    // Lets the layout settle before positions are measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(pulsante->width(), 20);
    const QPoint finePulsante = pulsante->mapTo(&finestra, QPoint(pulsante->width(), 0));
    const QPoint fineEdit = edit->mapTo(&finestra, QPoint(edit->width(), 0));
    // The right edges lie one button width apart, so the button starts exactly where the editor
    // ends, without the 2-pixel overlap of the free placement.
    EXPECT_EQ(finePulsante.x() - fineEdit.x(), 20);
    edit->setText("C1");
    QTest::mouseClick(pulsante, Qt::LeftButton);
    EXPECT_EQ(aperture, 1);
}
