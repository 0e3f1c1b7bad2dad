/*
 * Checks the FTP client against a live server, looking at the server's folder on disk instead of
 * trusting the client's own answers. The first test follows one file through upload, replacement,
 * download and deletion, comparing bytes at each step. The others cover failures, which must
 * surface as EKvaError, leave no partial file and keep the password out of the message.
 */
#include "core/allegati/Ftp.h"
#include "core/allegati/ServerFtp.h"
#include "db/Errors.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns 70006 bytes: each byte value many times over, then line-end characters, a NUL and 0x1a,
// which a text-mode transfer could alter. The explicit length 6 is needed because the NUL would
// otherwise end the string after four bytes.
QByteArray datiBinari() {
    QByteArray b;
    for (int i = 0; i < 70000; ++i) b.append(char(i % 256));
    b.append("\r\n\n\r\x00\x1a", 6);
    return b;
}

TEST(Ftp, InviaScaricaEliminaInBinario) {
    ServerFtp server;
    ASSERT_TRUE(server.pronto());
    QTemporaryDir locale;
    const QString origine = locale.filePath("origine.bin");
    {
        // The inner scope closes the file, so its buffered bytes are on disk before the client
        // reads them.
        QFile f(origine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datiBinari());
    }
    ftp::ClientFtp client(server.impostazioni());
    client.invia(origine, "42");
    EXPECT_EQ(server.contenuto("42"), datiBinari());

    // A second upload under the same name replaces the file.
    server.scrivi("42", "vecchio contenuto molto più lungo del nuovo");
    client.invia(origine, "42");
    EXPECT_EQ(server.contenuto("42"), datiBinari());

    const QString copia = locale.filePath("copia.bin");
    {
        QFile f(copia);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("una copia precedente, più lunga di niente");
    }
    client.scarica("42", copia);
    QFile f(copia);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), datiBinari());

    client.elimina("42");
    EXPECT_FALSE(server.esiste("42"));
}

TEST(Ftp, ErroriSenzaPasswordENessunFileParziale) {
    ServerFtp server;
    ASSERT_TRUE(server.pronto());
    QTemporaryDir locale;
    ftp::ClientFtp client(server.impostazioni());

    const QString destinazione = locale.filePath("manca.bin");
    EXPECT_THROW(client.scarica("999", destinazione), EKvaError);
    EXPECT_FALSE(QFile::exists(destinazione));
    EXPECT_THROW(client.elimina("999"), EKvaError);

    auto imp = server.impostazioni();
    imp.password = "password-sbagliata";
    try {
        ftp::ClientFtp(imp).scarica("1", destinazione);
        FAIL() << "accesso con password sbagliata accettato";
    } catch (const EKvaError& e) {
        EXPECT_FALSE(e.messaggio().contains("password-sbagliata")) << e.messaggio().toStdString();
    }
}

TEST(Ftp, NomiRemotiCheNonSonoNomiDiFileRifiutati) {
    // CR LF ends a command on an FTP control connection, so the last name would carry a second
    // command with it. Separators and dot names could point outside the folder.
    for (const char* nome : {"", ".", "..", "../x", "a/b", "a\\b", "x\r\nDELE y"}) {
        EXPECT_FALSE(ftp::nomeRemotoValido(nome)) << nome;
        EXPECT_THROW(ftp::ClientFtp({"127.0.0.1", 1, "u", "p"}).elimina(nome), EKvaError) << nome;
    }
    EXPECT_TRUE(ftp::nomeRemotoValido("12345"));
}

}  // namespace
