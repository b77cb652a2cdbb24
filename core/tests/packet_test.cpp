/*
 * Checks the XML data packets that hold typed fields and records, both in memory and on disk. A
 * packet is built from a field list, filled record by record through field names, written to bytes
 * and parsed again, and the result is compared with the source. Other tests feed handwritten XML
 * to the parser, to cover packets with a pending change log and input that must be refused. A
 * value that was never set stays out of the XML and reads back as an invalid QVariant.
 */
#include "core/DataPacket.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace core;

namespace {

// The order matters: the round trip pairs these fields with its values by index, and index 6 is
// the fixed-point field whose 2 decimals are checked. Width is given only for the text and
// fixed-point types.
QVector<CampoPacket> todosOsTipos()
{
    return {{"S", TipoCampo::String, 50, 0},     {"W", TipoCampo::WideString, 40, 0}, {"I2", TipoCampo::SmallInt, 0, 0},
            {"I4", TipoCampo::Integer, 0, 0},    {"I8", TipoCampo::LargeInt, 0, 0},   {"R8", TipoCampo::Float, 0, 0},
            {"FX", TipoCampo::Fixed, 15, 2},     {"B", TipoCampo::Boolean, 0, 0},     {"D", TipoCampo::Date, 0, 0},
            {"T", TipoCampo::Time, 0, 0},        {"DT", TipoCampo::DateTime, 0, 0},   {"M", TipoCampo::Memo, 0, 0},
            {"BL", TipoCampo::Blob, 0, 0}};
}

} // namespace

TEST(PacketFormat, EveryFieldTypeRoundTrips)
{
    DataPacket p(todosOsTipos());
    const int r = p.appendNull();
    // The values sit at the edges of their types. XML parsers turn raw line breaks and tabs in
    // attributes into blanks, so these must be written escaped. 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, so it fails if it passes through one. The byte array needs its
    // explicit length of 3, as it begins with a zero byte.
    const QVariantList valores{QStringLiteral("a & b <c> \"d\" 'e'\r\n\tfim ção"),
                               QStringLiteral("Ünïcode €"),
                               -12,
                               2147483647,
                               qint64(9007199254740993LL),
                               0.1,
                               QStringLiteral("1234.56"),
                               false,
                               QDate(2024, 4, 25),
                               QTime(10, 30, 15, 123),
                               QDateTime(QDate(2023, 9, 6), QTime(23, 59, 58, 7)),
                               QStringLiteral("linha 1\nlinha 2 ç"),
                               QByteArray("\x00\x01\xff", 3)};
    for (int i = 0; i < valores.size(); ++i)
        p.setValue(r, p.campos()[i].nome, valores[i]);
    p.appendNull(); // a record of nulls

    const DataPacket lido = DataPacket::ler(p.gravar());
    ASSERT_EQ(lido.campos().size(), p.campos().size());
    for (int i = 0; i < p.campos().size(); ++i) {
        EXPECT_EQ(lido.campos()[i].nome, p.campos()[i].nome);
        EXPECT_EQ(lido.campos()[i].tipo, p.campos()[i].tipo) << i;
        EXPECT_EQ(lido.campos()[i].largura, p.campos()[i].largura) << i;
    }
    EXPECT_EQ(lido.campos()[6].decimais, 2);
    ASSERT_EQ(lido.recordCount(), 2);
    // Record 0 must return each value and record 1 nothing valid. This separates a stored false
    // from a missing boolean.
    for (int i = 0; i < valores.size(); ++i) {
        const QString nome = p.campos()[i].nome;
        EXPECT_EQ(lido.value(0, nome), valores[i]) << nome.toStdString();
        EXPECT_FALSE(lido.value(1, nome).isValid()) << nome.toStdString();
    }
}

// Pins the exact text of the output, including attribute order. LOGICO is never set and so does
// not appear in the row, the real number 3.0 is written as "3", and WIDTH appears only on the
// string field.
TEST(PacketFormat, WritesPlainRowsWithOnlyNonNullAttributes)
{
    DataPacket p({{"NOME", TipoCampo::String, 50, 0}, {"NUMERO", TipoCampo::Float, 0, 0}, {"LOGICO", TipoCampo::Boolean, 0, 0}});
    const int r = p.appendNull();
    p.setValue(r, "NOME", "CBXGP");
    p.setValue(r, "NUMERO", 3.0);
    const QString xml = QString::fromUtf8(p.gravar());
    EXPECT_TRUE(xml.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>")));
    EXPECT_TRUE(xml.contains(QLatin1String("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                                           "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"50\"/>"
                                           "<FIELD attrname=\"NUMERO\" fieldtype=\"r8\"/>"
                                           "<FIELD attrname=\"LOGICO\" fieldtype=\"boolean\"/>"
                                           "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW NOME=\"CBXGP\" NUMERO=\"3\"/>"
                                           "</ROWDATA></DATAPACKET>")))
        << xml.toStdString();
}

TEST(PacketFormat, ReadsPacketsSavedByOlderTerminals)
{
    // Saved without an encoding (the machine's code page), with a pending change log: record 2 was
    // modified (3 holds its new TEXTO, 2 the original), record 4 deleted, record 5 inserted.
    QByteArray xml =
        "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"NOME\" fieldtype=\"string\" WIDTH=\"50\"/><FIELD attrname=\"NUMERO\" fieldtype=\"r8\"/>"
        "<FIELD attrname=\"TEXTO\" fieldtype=\"string\" WIDTH=\"500\"/><FIELD attrname=\"LOGICO\" fieldtype=\"boolean\"/>"
        "<FIELD attrname=\"DATA\" fieldtype=\"dateTime\"/></FIELDS><PARAMS CHANGE_LOG=\"3 2 8 4 0 2 5 0 4\"/></METADATA><ROWDATA>"
        "<ROW NOME=\"VERSAO\" TEXTO=\"2.68.0.0\"/>"
        "<ROW RowState=\"1\" NOME=\"CAMIMPCAIXA\" TEXTO=\"antiga\" NUMERO=\"1.5E2\"/>"
        "<ROW RowState=\"8\" TEXTO=\"Impressora Caix\xe3\"/>"
        "<ROW RowState=\"2\" NOME=\"APAGADA\" LOGICO=\"TRUE\"/>"
        "<ROW RowState=\"4\" NOME=\"CKUTILIZASAT\" LOGICO=\"TRUE\" DATA=\"20240425T10:30:15123\"/>"
        "</ROWDATA></DATAPACKET>";
    const DataPacket p = DataPacket::ler(xml);
    // The log is read in groups of three: record, original record, kind of change. "3 2 8" merges
    // record 3 into 2, "4 0 2" drops record 4 and "5 0 4" keeps record 5. Five rows therefore
    // become three records.
    ASSERT_EQ(p.recordCount(), 3);
    EXPECT_EQ(p.value(0, "TEXTO").toString(), QStringLiteral("2.68.0.0"));
    EXPECT_EQ(p.value(1, "NOME").toString(), QStringLiteral("CAMIMPCAIXA"));
    // The merged record takes TEXTO from the change and keeps NOME and NUMERO from the original,
    // because the changed row lists only what differs. The single byte E3 becomes "ã" only when
    // decoded with the Western code page; it is not valid UTF-8 here.
    EXPECT_EQ(p.value(1, "TEXTO").toString(), QStringLiteral("Impressora Caixã"));
    EXPECT_EQ(p.value(1, "NUMERO").toDouble(), 150.0);
    EXPECT_EQ(p.locate("NOME", "APAGADA"), -1);
    EXPECT_EQ(p.value(2, "LOGICO"), QVariant(true));
    // The milliseconds follow the seconds with no separator, so "15123" is 15 seconds and 123
    // milliseconds.
    EXPECT_EQ(p.value(2, "DATA").toDateTime(), QDateTime(QDate(2024, 4, 25), QTime(10, 30, 15, 123)));
    EXPECT_EQ(p.locate("NOME", "cbxgp"), -1); // exact comparison
}

TEST(PacketFormat, RefusesWhatIsNotAPacket)
{
    // The cases are empty input, plain text, a foreign root element, text in an integer field, a
    // packet cut off before its closing tags, and an unknown field type, which is refused even
    // without rows. Each must raise PacketError, so a caller does not get a half-read packet.
    const QList<QByteArray> ruins{
        "",
        "not xml at all",
        "<?xml version=\"1.0\"?><OTHER/>",
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>"
        "<ROWDATA><ROW A=\"x\"/></ROWDATA></DATAPACKET>",
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>"
        "<ROWDATA><ROW A=\"1\"/>",
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"what\"/></FIELDS><PARAMS/></METADATA>"
        "<ROWDATA></ROWDATA></DATAPACKET>",
    };
    for (const QByteArray &x : ruins)
        EXPECT_THROW(DataPacket::ler(x), PacketError) << x.constData();
}

TEST(PacketFormat, FilesAreReplacedWholeAndMissingFilesRefused)
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath("X.xml");
    // A missing file is an error and not an empty packet, so callers can tell the two apart.
    EXPECT_THROW(DataPacket::carregar(caminho), PacketError);
    DataPacket p({{"NOME", TipoCampo::String, 50, 0}});
    p.setValue(p.appendNull(), "NOME", "A");
    p.salvar(caminho);
    p.setValue(p.appendNull(), "NOME", "B");
    p.salvar(caminho);
    // The second save wrote both records over the first file. Appending would have left two XML
    // documents in it. Positions count from zero, so "B" is at 1.
    const DataPacket lido = DataPacket::carregar(caminho);
    EXPECT_EQ(lido.recordCount(), 2);
    EXPECT_EQ(lido.locate("NOME", "B"), 1);
    // Saving does not create missing folders; it reports the failure to the caller.
    EXPECT_THROW(p.salvar(dir.filePath("falta/X.xml")), PacketError);
}
