#pragma once
// Text and file helpers shared by the sale and cancellation CF-e documents.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace sat {

// True when the first 50 characters declare UTF-8 ("encoding" and, after it, "utf-8", any case).
bool DeclaraUTF8(const QByteArray &xml);
// Text of XML bytes for the positional reader: UTF-8 when declared (the declaration removed);
// otherwise UTF-8 when the bytes are valid UTF-8, else Windows-1252. A byte-order mark is dropped.
QString TextoParaLeitura(const QByteArray &xml);
// The writer's text as UTF-8 bytes, with the UTF-8 declaration in front unless it declares it.
QByteArray ComDeclaracaoUTF8(const QString &xml);

// Whole file as bytes; raises platform::EDAZuException when it cannot be read.
QByteArray LerArquivo(const QString &nome);
// Writes the bytes as they are (created or replaced whole; the folder is not created); raises
// platform::EDAZuException when the file cannot be created or written.
void GravarArquivo(const QString &nome, const QByteArray &bytes);

// Attribute value safe between double quotes ("&", "<" and the double quote escaped).
QString EscaparAtributo(const QString &valor);
// Digits of a text.
QString SoDigitos(const QString &texto);

// Emission date and time kept as a day and a time of day; the zero day (30/12/1899) is "not set".
class TDataHora {
public:
    // The day part (a null date when not set).
    QDate data() const { return m_data; }
    // The time part (00:00:00 when not set).
    QTime hora() const { return m_hora; }
    // Replaces the day, keeps the time.
    void setData(const QDate &d) { m_data = d.isValid() && d != QDate(1899, 12, 30) ? d : QDate(); }
    // Replaces the time, keeps the day.
    void setHora(const QTime &t) { m_hora = t.isValid() ? t : QTime(0, 0); }
    // Both parts; the day part of a zero date is 30/12/1899.
    QDateTime dataHora() const { return QDateTime(m_data.isValid() ? m_data : QDate(1899, 12, 30), m_hora); }
    void setDataHora(const QDateTime &dt)
    {
        setData(dt.isValid() ? dt.date() : QDate());
        setHora(dt.isValid() ? dt.time() : QTime(0, 0));
    }
    bool vazio() const { return !m_data.isValid() && m_hora == QTime(0, 0); }
    void Clear() { m_data = QDate(); m_hora = QTime(0, 0); }

private:
    QDate m_data;
    QTime m_hora = QTime(0, 0);
};

} // namespace sat
