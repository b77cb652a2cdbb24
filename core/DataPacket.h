#pragma once
// The client-dataset XML data packet: the file format of the terminal settings, the connection file and the
// printer layout files. A DATAPACKET root, METADATA with FIELDS and PARAMS, then ROWDATA with one ROW per
// record whose attributes are the record's non-null fields.
#include "core/ClientDataSet.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <stdexcept>

namespace core {

// A packet that cannot be read (not XML, not a data packet, a value that does not fit its field).
class PacketError : public std::runtime_error {
public:
    explicit PacketError(const QString &msg) : std::runtime_error(msg.toStdString()), m_message(msg) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

enum class TipoCampo {
    String,     // "string" (WIDTH)
    WideString, // "string.uni" (WIDTH in bytes)
    SmallInt,   // "i2"
    Integer,    // "i4"
    LargeInt,   // "i8"
    Float,      // "r8"
    Fixed,      // "fixed" (WIDTH, DECIMALS): kept as its decimal text
    Boolean,    // "boolean"
    Date,       // "date"
    Time,       // "time"
    DateTime,   // "dateTime"
    Memo,       // "bin.hex" SUBTYPE="Text"
    Blob,       // "bin.hex"
};

struct CampoPacket {
    QString nome;
    TipoCampo tipo = TipoCampo::String;
    int largura = 0;  // WIDTH of strings and fixed numbers
    int decimais = 0; // DECIMALS of fixed numbers
};

// A packet in memory: the field definitions and the records. A null field is an invalid QVariant;
// values are QString (strings, memos, fixed), int / qint64, double, bool, QDate, QTime, QDateTime, QByteArray.
class DataPacket {
public:
    DataPacket() = default;
    explicit DataPacket(const QVector<CampoPacket> &campos);

    const QVector<CampoPacket> &campos() const { return m_campos; }
    ClientDataSet &dados() { return m_dados; }
    const ClientDataSet &dados() const { return m_dados; }
    int recordCount() const { return m_dados.recordCount(); }
    int fieldIndex(const QString &nome) const { return m_dados.fieldIndex(nome); }

    // First record whose field equals the text exactly; -1 when none.
    int locate(const QString &campo, const QString &valor) const;
    // Appends a record with every field null and returns its index.
    int appendNull();
    void setValue(int row, const QString &campo, const QVariant &valor);
    QVariant value(int row, const QString &campo) const { return m_dados.value(row, campo); }
    void removeRow(int row) { m_dados.rows.removeAt(row); }

    // Reads a packet. Pending changes recorded in the packet (CHANGE_LOG, RowState) are merged:
    // deleted records and the original versions of modified ones are left out. Throws PacketError.
    static DataPacket ler(const QByteArray &xml);
    // UTF-8 text of the packet, without a change log.
    QByteArray gravar() const;

    // File forms. carregar throws PacketError for a missing or unreadable file; salvar replaces the file
    // whole (written aside and renamed) and throws PacketError when it cannot.
    static DataPacket carregar(const QString &caminho);
    void salvar(const QString &caminho) const;

private:
    QVector<CampoPacket> m_campos;
    ClientDataSet m_dados;
};

} // namespace core
