/*
 * Answers signed image translation calls with made-up but well-formed results. The constructor
 * creates or loads a key pair in the data folder; claims() recognises a call, and handle() checks
 * its headers, its TC3 signature and its body in turn, returning a refusal at the first failure.
 * The signature is recomputed with Tc3Reference::sign() from the received bytes and the stored
 * key. What passes gets fixed sample lines for the target language and a marked copy of its own
 * picture, so no text is recognised or translated.
 */
#include "localcloud/translateservice.h"

#include "localcloud/random.h"
#include "localcloud/tc3reference.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>


namespace {

const QByteArray kAction = "ImageTranslateLLM";
const QByteArray kVersion = "2018-03-21";
const QByteArray kRegion = "ap-guangzhou";
const QByteArray kSignedHeaders = "content-type;host;x-tc-action";
const QStringList kTargets{"zh", "zh-TW", "zh-HK", "en", "ja", "ko", "th", "vi", "ru",
                           "de", "fr",    "ar",    "es", "it", "id", "ms", "pt", "tr"};
// The real service refuses a time stamp further off than this.
constexpr qint64 kMaxSkewSeconds = 300;

QByteArray header(const ApiRequest& request, const QByteArray& name)
{
    // The first header of that name wins, in any case of letters. A missing one gives an empty
    // value, which the checks in handle() turn into a refusal.
    for (const auto& h : request.headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

QString newRequestId()
{
    // 16 random bytes make 32 hex digits, grouped 8-4-4-4-12 like a UUID.
    const QString hex = Random::hex(16);
    return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-')
           + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

// HTTP 200 with an error, as the real service answers refusals.
ApiResponse refuse(const QString& code, const QString& message)
{
    return ApiResponse::json(QJsonObject{
        {QStringLiteral("Response"),
         QJsonObject{{QStringLiteral("Error"),
                      QJsonObject{{QStringLiteral("Code"), code}, {QStringLiteral("Message"), message}}},
                     {QStringLiteral("RequestId"), newRequestId()}}}});
}

QString alnum(int count)
{
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray random = Random::bytes(count);
    QString out;
    // The cast matters where char is signed: a byte of 200 would be negative and index before the
    // table. As it is, 200 % 62 = 14 picks 'O'.
    for (int i = 0; i < count; ++i)
        out += QLatin1Char(chars[uchar(random.at(i)) % 62]);
    return out;
}

struct Line
{
    QString source;
    QString target;
};

// The same two lines for every picture. Targets beginning with zh share one Chinese text; others
// get the English marked with the code, such as "[ja] Hello world", so a test can see which target
// arrived.
QList<Line> linesFor(const QString& target)
{
    const bool chinese = target.startsWith(QLatin1String("zh"));
    const auto translated = [&](const QString& zh, const QString& english) {
        return chinese ? zh : QStringLiteral("[%1] %2").arg(target, english);
    };
    return {{QStringLiteral("Hello world"), translated(QStringLiteral("你好，世界"), QStringLiteral("Hello world"))},
            {QStringLiteral("Image translation"),
             translated(QStringLiteral("图片翻译"), QStringLiteral("Image translation"))}};
}

// The "translated" picture: the one sent, dimmed, with a band over each
// line. Text would need fonts the stand-in does not load.
QByteArray translatedPicture(const QImage& original, int lines)
{
    // JPEG has no transparency, so the alpha channel is dropped before anything is painted.
    QImage picture = original.convertToFormat(QImage::Format_RGB32);
    // Only pictures over 1600 pixels on a side are scaled, keeping their proportions; smaller ones
    // keep their size.
    if (picture.width() > 1600 || picture.height() > 1600)
        picture = picture.scaled(1600, 1600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(81, 141, 246, 60));
    // Each line takes a band and two gaps of the same height, with one more gap at the end. For 2
    // lines and a height of 700 that is 700 / 7 = 100, with bands at 100 and 400. The minimum of 4
    // keeps bands visible on tiny pictures, where the lower ones may fall outside and are clipped.
    const int bandHeight = qMax(4, picture.height() / (3 * lines + 1));
    for (int i = 0; i < lines; ++i) {
        const QRect band(picture.width() / 10, bandHeight * (1 + 3 * i), picture.width() * 8 / 10, bandHeight);
        painter.fillRect(band, QColor(255, 255, 255, 220));
        painter.setPen(QColor(81, 141, 246));
        painter.drawRect(band);
    }
    // The painter must be finished with the picture before it is saved.
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 85);
    return jpeg;
}

} // namespace

TranslateService::TranslateService(const QString& dataDir)
{
    const QString path = keyFilePath(dataDir);
    if (!QFile::exists(path)) {
        // A test key pair of the form the real service hands out. The file
        // is readable by its owner only before any key is in it; writing
        // the settings keeps the mode of the file they replace.
        QFile empty(path);
        if (empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        empty.close();
        QSettings keys(path, QSettings::IniFormat);
        keys.setValue(QStringLiteral("Tencent/SecretId"), QStringLiteral("AKID") + alnum(32));
        keys.setValue(QStringLiteral("Tencent/SecretKey"), alnum(32));
        // Forces the keys out to the file now, so that the permissions below apply to the written
        // file and the second QSettings reads them back.
        keys.sync();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // A new pair and one from an earlier run are both read from the file, so the pair stays the
    // same across restarts until the file is removed.
    QSettings keys(path, QSettings::IniFormat);
    m_secretId = keys.value(QStringLiteral("Tencent/SecretId")).toString();
    m_secretKey = keys.value(QStringLiteral("Tencent/SecretKey")).toString();
}

QString TranslateService::keyFilePath(const QString& dataDir)
{
    return dataDir + QStringLiteral("/translate-key.ini");
}

bool TranslateService::claims(const ApiRequest& request)
{
    return request.path.isEmpty() && request.method == "POST";
}

ApiResponse TranslateService::handle(const ApiRequest& request) const
{
    // Captures, in order, the secret id, date, service, signed header names and signature. The
    // form is strict: one space after each comma, and the signature in lower-case hex, as sign()
    // produces it. Being static, the expression is compiled once.
    static const QRegularExpression authorizationForm(QStringLiteral(
        "^TC3-HMAC-SHA256 Credential=([^/]+)/(\\d{4}-\\d{2}-\\d{2})/([^/]+)/tc3_request, "
        "SignedHeaders=([^,]+), Signature=([0-9a-f]{64})$"));
    const QRegularExpressionMatch auth =
        authorizationForm.match(QString::fromLatin1(header(request, "Authorization")));
    if (!auth.hasMatch())
        return refuse(QStringLiteral("AuthFailure.InvalidAuthorization"),
                      QStringLiteral("The Authorization header is malformed."));
    if (header(request, "X-TC-Action") != kAction)
        return refuse(QStringLiteral("InvalidAction"), QStringLiteral("The action is not supported."));
    if (header(request, "X-TC-Version") != kVersion || header(request, "X-TC-Region") != kRegion)
        return refuse(QStringLiteral("InvalidParameterValue"), QStringLiteral("Unknown version or region."));
    bool numeric = false;
    const qint64 timestamp = header(request, "X-TC-Timestamp").toLongLong(&numeric);
    // An absent or non-numeric time stamp lands here as well. A difference of exactly 300 seconds
    // either way still passes; 301 does not.
    if (!numeric || qAbs(QDateTime::currentSecsSinceEpoch() - timestamp) > kMaxSkewSeconds)
        return refuse(QStringLiteral("AuthFailure.SignatureExpire"),
                      QStringLiteral("The request time stamp is too far from the server's time."));
    if (auth.captured(1) != m_secretId)
        return refuse(QStringLiteral("AuthFailure.SecretIdNotFound"), QStringLiteral("The SecretId is not found."));

    // Path and query keep their defaults, "/" and empty. Every field set here goes into the
    // signature, so the payload must be the raw body: JSON written out again could differ in
    // spacing or key order and would no longer match.
    Tc3Reference::Input in;
    in.contentType = header(request, "Content-Type");
    in.host = header(request, "Host"); // as received: with the port
    in.action = kAction;
    in.service = "tmt";
    in.payload = request.body;
    in.timestamp = timestamp;
    const Tc3Reference::Output expected = Tc3Reference::sign(in, m_secretKey.toUtf8());
    const QByteArray& date = expected.date;
    const QByteArray& signature = expected.signature;
    // The date must be the UTC day of the time stamp, not the sender's local day. kSignedHeaders
    // has to equal the list sign() builds when an action is set; changing one without the other
    // would refuse every call.
    if (auth.captured(2).toLatin1() != date || auth.captured(3) != QLatin1String("tmt")
        || auth.captured(4).toLatin1() != kSignedHeaders || auth.captured(5).toLatin1() != signature)
        return refuse(QStringLiteral("AuthFailure.SignatureFailure"),
                      QStringLiteral("The provided credentials could not be validated."));

    // The body: exactly Data, Target and Url, all texts, in that order.
    const QJsonObject body = request.json.toObject();
    // QJsonObject does not keep the order of keys, so the raw bytes are examined to see that Data
    // comes first, without white space around it. A size of 3 together with the three lookups
    // rules out extra keys.
    if (!request.json.isObject() || !request.body.startsWith("{\"Data\":") || body.size() != 3
        || !body.value(QStringLiteral("Data")).isString() || !body.value(QStringLiteral("Target")).isString()
        || !body.value(QStringLiteral("Url")).isString())
        return refuse(QStringLiteral("InvalidParameter"), QStringLiteral("Data, Target and Url are expected."));
    const QString target = body.value(QStringLiteral("Target")).toString();
    if (!kTargets.contains(target))
        return refuse(QStringLiteral("UnsupportedOperation.UnsupportedLanguage"),
                      QStringLiteral("The target language is not supported."));
    QImage original;
    // Without the abort flag, characters outside the base64 alphabet would be skipped and a
    // damaged text could still decode.
    const auto decoded = QByteArray::fromBase64Encoding(body.value(QStringLiteral("Data")).toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !original.loadFromData(*decoded))
        return refuse(QStringLiteral("FailedOperation.ImageDecodeFailed"),
                      QStringLiteral("The picture could not be decoded."));

    const QList<Line> lines = linesFor(target);
    QStringList sources;
    QStringList targets;
    QJsonArray details;
    for (int i = 0; i < lines.size(); ++i) {
        sources << lines.at(i).source;
        targets << lines.at(i).target;
        // The boxes are fixed sample values, at Y = 10 and 50 for the two lines; they do not
        // follow the bands drawn by translatedPicture().
        details.append(QJsonObject{
            {QStringLiteral("SourceLineText"), lines.at(i).source},
            {QStringLiteral("TargetLineText"), lines.at(i).target},
            {QStringLiteral("BoundingBox"), QJsonObject{{QStringLiteral("X"), 10},
                                                        {QStringLiteral("Y"), 10 + 40 * i},
                                                        {QStringLiteral("Width"), 300},
                                                        {QStringLiteral("Height"), 30}}},
            {QStringLiteral("LinesCount"), 1},
            {QStringLiteral("LineHeight"), 30},
        });
    }
    // SourceText and TargetText join the same lines that TransDetails lists one by one, in the
    // same order.
    return ApiResponse::json(QJsonObject{
        {QStringLiteral("Response"),
         QJsonObject{
             {QStringLiteral("Data"), QString::fromLatin1(translatedPicture(original, lines.size()).toBase64())},
             {QStringLiteral("SourceText"), sources.join(QLatin1Char('\n'))},
             {QStringLiteral("TargetText"), targets.join(QLatin1Char('\n'))},
             {QStringLiteral("TransDetails"), details},
             {QStringLiteral("RequestId"), newRequestId()},
         }}});
}
