#pragma once
// The caller-id line: a serial port that receives the caller's number ("1133334444E...") when the phone rings.
// Used by the settings screen's line test and the delivery desk.
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace platform {

struct ConfiguracaoIdChamada {
    QString porta;
    QString baud = QStringLiteral("9600");
    QString dataBits = QStringLiteral("8");     // "5" to "8"
    QString stopBits = QStringLiteral("1");     // "1", "1.5", "2"
    QString paridade = QStringLiteral("None");  // None, Odd, Even, Mark, Space
    QString fluxo = QStringLiteral("None");     // None, Hardware, Software, Custom
};

class LeitorIdChamada : public QObject {
    Q_OBJECT
public:
    explicit LeitorIdChamada(QObject *parent = nullptr);
    ~LeitorIdChamada() override;

    // Closes the line when open, applies the settings and opens it; throws std::runtime_error with the reason.
    void abre(const ConfiguracaoIdChamada &cfg);
    void fecha();
    bool aberto() const { return m_porta.isOpen(); }
    bool ignorarDDD = false;

    // The number in what the line sent: the text before the first "E" (from the third character when the area
    // code is ignored); blank is "NÚMERO PRIVADO".
    static QString NumeroChamada(const QString &recebido, bool ignorarDDD);

signals:
    // The number of a call, as NumeroChamada gives it.
    void chamada(const QString &numero);

private:
    void recebe();
    QSerialPort m_porta;
};

} // namespace platform
