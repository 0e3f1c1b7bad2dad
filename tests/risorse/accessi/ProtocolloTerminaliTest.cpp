/*
 * Fixes the byte format spoken with the access terminals, without any connection. The first tests
 * compare composed frames, checksums and command data with exact bytes and check that unusable
 * input throws before a frame exists. The later ones feed raw bytes to the function that gathers a
 * reply and check its state and the bytes it kept. The last test runs the fuzzer's seed files
 * through the fuzzer's own check, so both hold the parser to the same rules.
 */
#include "../../../fuzz/ControlloRispostaTerminale.h"
#include "db/Errors.h"
#include "risorse/accessi/ProtocolloTerminali.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>

namespace pt = protocolloTerminali;

namespace {

QByteArray esadecimale(const char* testo) { return QByteArray::fromHex(QByteArray(testo).replace(' ', "")); }
// Returned as std::string so that GoogleTest prints a failed comparison as readable hexadecimal.
std::string hex(const QByteArray& b) { return b.toHex(' ').toUpper().toStdString(); }

}  // namespace

// The second byte is the data length plus 7: seven clock bytes give 0E. The checksum is the
// complement of the sum of 16-bit words from that byte up to the end of the data: 0E01 + 8100 +
// 011E + 140A + 050F + 0318 = AC50, whose complement is 53AF.
TEST(ProtocolloTerminali, FrameDelleRegoleDelTerminale) {
    EXPECT_EQ(hex(pt::ComponiPacchetto(1, pt::CmdDataOra, pt::DatiDataOra(QDateTime(QDate(2024, 3, 15),
                                                                                     QTime(10, 20, 30))))),
              "02 0E 01 81 00 01 1E 14 0A 05 0F 03 18 53 AF 03");
    EXPECT_EQ(hex(pt::ComponiPacchetto(2, pt::CmdRegola, pt::DatiRegola(300, QDate(2024, 1, 1), QDate(2024, 12, 31),
                                                                         QTime(8, 0), QTime(17, 30)))),
              "02 12 01 93 00 02 01 2C 01 01 1F 0C 08 00 11 1E 54 01 70 03");
    // Terminal 300 and the low 16 bits of rule 70000; Sunday is 7, 2024 is 24.
    EXPECT_EQ(hex(pt::ComponiPacchetto(300, pt::CmdRegola, {}).mid(4, 2)), "01 2C");
    EXPECT_EQ(hex(pt::DatiRegola(70000, QDate(2024, 1, 1), QDate(2024, 1, 1), QTime(0, 0), QTime(0, 0)).left(2)),
              "11 70");
    EXPECT_EQ(hex(pt::DatiDataOra(QDateTime(QDate(2024, 3, 17), QTime(0, 0))).mid(3)), "07 11 03 18");
}

// In the first case a second fold would add the dropped carry back, giving 1 and a checksum of
// FFFE instead of FFFF, so the number of folds matters.
TEST(ProtocolloTerminali, Checksum) {
    // Words FFFF + FFFF + 0001 = 0x1FFFF: one fold gives 0 (carry dropped).
    EXPECT_EQ(pt::CalcolaChecksum(esadecimale("FF FF FF FF 00 01")), 0xFFFF);
    // An odd body counts as if 0x00 followed; the frame carries no such byte.
    EXPECT_EQ(pt::CalcolaChecksum(esadecimale("01")), 0xFEFF);
    const QByteArray vuoto = pt::ComponiPacchetto(1, 0x81, {});
    // A frame without data still has 02, length, 01, command, two terminal bytes, two checksum
    // bytes and 03. The five bytes from the length to the terminal are the odd body summed below.
    EXPECT_EQ(vuoto.size(), 9);
    EXPECT_EQ(pt::CalcolaChecksum(vuoto.mid(1, 5)), pt::CalcolaChecksum(vuoto.mid(1, 5) + '\0'));
}

TEST(ProtocolloTerminali, DatiTroppoLunghiRifiutatiPrimaDellInvio) {
    // 248 data bytes plus 7 make 255, the largest value the length byte can hold; one more would
    // not fit. The cast is needed because char may be signed.
    EXPECT_EQ(uint8_t(pt::ComponiPacchetto(1, pt::CmdTesto, QByteArray(248, 'x'))[1]), 0xFF);
    EXPECT_THROW(pt::ComponiPacchetto(1, pt::CmdTesto, QByteArray(249, 'x')), EKvaValidation);
    EXPECT_EQ(pt::DatiTesto(QString(248, 'x')).size(), 248);
    EXPECT_THROW(pt::DatiTesto(QString(249, 'x')), EKvaValidation);
    EXPECT_EQ(hex(pt::DatiTesto(QStringLiteral("Però"))), "50 65 72 F2");   // Latin-1
}

TEST(ProtocolloTerminali, DatiDeiComandiDelProgramma) {
    EXPECT_EQ(hex(pt::DatiInizioProgrammazione("2024", 3)), "07 E8 00 03");
    EXPECT_EQ(hex(pt::DatiSirene("2024", "0")), "07 E8 00");
    EXPECT_EQ(hex(pt::DatiCard("123456", "1")), "00 01 E2 40 01");
    EXPECT_EQ(hex(pt::DatiCard("7", "3")), "00 00 00 07 03");
    EXPECT_EQ(hex(pt::DatiNumeroTerminale("300")), "01 2C");
    EXPECT_EQ(hex(pt::DatiGiorniRegola(300, 160)), "01 2C A0");
    // A card's data is the expiry as year, month and day, then a count byte and two bytes for each
    // number in the list. An empty list gives the count 00, and 9999 leaves month and day at zero.
    EXPECT_EQ(hex(pt::DatiProgrammaCard("9999", "3-7")), "27 0F 00 00 02 00 03 00 07");
    EXPECT_EQ(hex(pt::DatiProgrammaCard("2025/12/31", "")), "07 E9 0C 1F 00");
    EXPECT_EQ(hex(pt::DatiProgrammaCard("2025-01-05", "12")), "07 E9 01 05 01 00 0C");

    // Each entry breaks one rule, such as a number beyond its one or two bytes, a date that
    // doesn't exist or a list that is too long. With 122 numbers the data takes 4 + 1 + 244 = 249
    // bytes, one over the limit.
    const std::function<QByteArray()> rifiutati[] = {
        [] { return pt::DatiInizioProgrammazione("anno", 0); },
        [] { return pt::DatiSirene("2024", "256"); },
        [] { return pt::DatiCard("", "1"); },
        [] { return pt::DatiCard("12", "2"); },
        [] { return pt::DatiNumeroTerminale("65536"); },
        [] { return pt::DatiNumeroTerminale("-1"); },
        [] { return pt::DatiProgrammaCard("2025/02/30", "1"); },
        [] { return pt::DatiProgrammaCard("9999", "1-x"); },
        [] { return pt::DatiProgrammaCard("9999", QStringList(122, "1").join('-')); },
    };
    // The index is printed because the lambdas have no name to tell which one failed.
    for (size_t i = 0; i < std::size(rifiutati); ++i) EXPECT_THROW(rifiutati[i](), EKvaValidation) << i;
    // The longest list that fits: 4 + 1 + 242 = 247 bytes.
    EXPECT_NO_THROW(pt::DatiProgrammaCard("9999", QStringList(121, "1").join('-')));
}

// A 03 ends the reply just when the length byte is satisfied: with length 08 the closing one is
// the tenth byte, and an earlier 03 is kept as data. The closing 03 is left out of risposta. In
// the waiting cases risposta reaches as far as the last 03 taken as data, so "02 08 01" gives
// nothing yet.
TEST(ProtocolloTerminali, RaccoltaDellaRisposta) {
    using S = pt::StatoRisposta;
    struct Caso {
        const char* letti;
        S stato;
        const char* risposta;
    };
    const Caso casi[] = {
        {"02 08 01 81 00 01 00 FE 7D 03", S::Completa, "02 08 01 81 00 01 00 FE 7D"},
        // 0x03 in the checksum and in the data: the ETXs that were data stay in.
        {"02 08 01 93 00 02 FB 62 03 03", S::Completa, "02 08 01 93 00 02 FB 62 03"},
        {"02 09 01 81 00 01 03 03 71 FB 03", S::Completa, "02 09 01 81 00 01 03 03 71 FB"},
        {"02 03", S::Completa, "02"},
        {"03 02 08", S::Vuota, ""},
        {"02 08 01", S::InAttesa, ""},
        {"02 08 03 01 81", S::InAttesa, "02 08 03"},
        // What follows a complete reply is not read.
        {"02 01 03 02 02 03", S::Completa, "02 01"},
    };
    for (const Caso& c : casi) {
        const pt::RaccoltaRisposta r = pt::RaccogliRisposta(esadecimale(c.letti));
        EXPECT_EQ(r.stato, c.stato) << c.letti;
        EXPECT_EQ(hex(r.risposta), hex(esadecimale(c.risposta))) << c.letti;
    }
    // The limit itself is still allowed, with or without a closing 03 after it; one byte more
    // without a 03 is too long.
    EXPECT_EQ(pt::RaccogliRisposta(QByteArray(pt::LunghezzaMassimaLettura, 'A')).stato, S::InAttesa);
    EXPECT_EQ(pt::RaccogliRisposta(QByteArray(pt::LunghezzaMassimaLettura, 'A') + '\x03').stato, S::Completa);
    EXPECT_EQ(pt::RaccogliRisposta(QByteArray(pt::LunghezzaMassimaLettura + 1, 'A')).stato, S::TroppoLunga);
    // The limit is per read: a later read may again be that long.
    const QByteArray due = esadecimale("02 FF 03") + QByteArray(pt::LunghezzaMassimaLettura, 'A') + '\x03';
    // The length FF makes the first 03 count as data, so the long run after it is measured afresh.
    EXPECT_EQ(pt::RaccogliRisposta(due).stato, S::Completa);
}

// The fuzzer's seed replies, checked with the fuzzer's own promises.
TEST(ProtocolloTerminali, SemiDelFuzzer) {
    // The seeds are found relative to this source file, so the source tree must be in place when
    // the test runs.
    const QDir semi(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../../../fuzz/semi_risposta_terminale");
    const QStringList file = semi.entryList(QDir::Files);
    // Without a minimum, a missing or empty directory would leave the loop with nothing to do and
    // the test would pass.
    ASSERT_GE(file.size(), 8) << semi.absolutePath().toStdString();
    for (const QString& nome : file) {
        QFile f(semi.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // An empty text means that the check found nothing broken; otherwise it is shown along
        // with the file name.
        EXPECT_EQ(controllaRispostaTerminale(f.readAll()).toStdString(), "") << nome.toStdString();
    }
}
