/*
 * Saves and loads the *.KLD job file and recovers from a failed load. KldWriter packs items into a
 * buffer that the thread keeps and hands it to a sink in pieces, while KldReader pulls items
 * through a window over the open file and checks each read against the size the file had when
 * opened. The header, title block, string lists and tests each have a SaveToStream/LoadFromStream
 * pair whose item order must match exactly, and each load tests the file's version word before
 * reading later fields. TRapportPenetro runs the whole process: SaveToFile checks the list limits,
 * backs up the existing file and then streams writeFile to disk. LoadFile and MergeFile parse into
 * temporaries that are committed only when parsing completes.
 */
#include "model/JobFile.h"

#include "model/Folders.h"
#include "model/Scramble.h"
#include "model/RapportPenetro.h"
#include "model/Settings.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <sys/stat.h>

// ---------------------------------------------------------------------------------------------
// Packing

namespace {
// The writers' buffer of this thread, kept from one save to the next.
struct KeptBuffer {
    // BufferSize bytes, allocated by the first writer of the thread and reused by every later
    // writer of that thread.
    std::unique_ptr<char[]> data;
    // True while a writer holds the buffer, so a second writer made on the same thread meanwhile
    // allocates a buffer of its own instead of overwriting this one.
    bool taken = false;
};
thread_local KeptBuffer keptBuffer;
} // namespace

// The buffer is left uninitialised because only the bytes written into [m_begin, m_next) are ever
// handed to the sink.
KldWriter::KldWriter(Sink sink) : m_sink(std::move(sink))
{
    if (!keptBuffer.taken) {
        if (!keptBuffer.data)
            keptBuffer.data = std::make_unique_for_overwrite<char[]>(BufferSize);
        keptBuffer.taken = m_kept = true;
        m_begin = keptBuffer.data.get();
    } else {
        m_own = std::make_unique_for_overwrite<char[]>(BufferSize);
        m_begin = m_own.get();
    }
    m_next = m_begin;
    m_end = m_begin + BufferSize;
}

// Releases the kept buffer only if this writer took it; nothing is flushed here, so bytes still
// buffered reach the sink only through finish.
KldWriter::~KldWriter()
{
    if (m_kept)
        keptBuffer.taken = false;
}

// The sink appends each piece to out and always accepts it, so m_ok stays true; finish must run
// after write, or the last partly filled buffer would never reach out.
QByteArray KldWriter::collect(const std::function<void(KldWriter&)>& write)
{
    QByteArray out;
    KldWriter w([&out](const char* data, qint64 size) {
        out.append(data, size);
        return true;
    });
    write(w);
    w.finish();
    return out;
}

// After one refusal m_ok stays false and every later piece is dropped without calling the sink
// again; empty pieces are never handed on.
void KldWriter::hand(const char* data, qsizetype size)
{
    if (m_ok && size > 0)
        m_ok = m_sink(data, size);
}

// m_next is reset even when the sink refused, so writing can go on into the buffer while its bytes
// are discarded.
void KldWriter::flush()
{
    hand(m_begin, m_next - m_begin);
    m_next = m_begin;
}

bool KldWriter::finish()
{
    flush();
    return m_ok;
}

// Lengths are stored as int32, so an item over 2147483647 units throws before any of its bytes, or
// its length, is written.
std::int32_t KldWriter::lengthOf(qsizetype size)
{
    if (size > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("Texte trop long pour le fichier");
    return std::int32_t(size);
}

// The int32 length is counted in m_size by i32, and the payload is added to it here.
void KldWriter::bytes(const QByteArray& value, bool scrambled)
{
    i32(lengthOf(value.size()));
    const char* from = value.constData();
    const qsizetype size = value.size();
    m_size += size;
    for (qsizetype done = 0; done < size;) {
        if (m_next == m_end)
            flush();
        // What is left of a long record goes on from where the job holds it, once the buffer
        // is empty: the file is still written in pieces of a buffer or more, each write costs.
        if (!scrambled && m_next == m_begin && size - done >= BufferSize) {
            // Only unscrambled bytes can skip the buffer, because scrambling rewrites them in
            // place and the caller's bytes are const. For example, with 100 bytes buffered, a 2.5
            // MiB record first fills the buffer, which is then flushed, and the remaining 1.5 MiB
            // or so is handed on as one piece.
            hand(from + done, size - done);
            return;
        }
        // Copies as much as is left of the item or as much as the buffer still has room for,
        // whichever is less.
        const qsizetype n = std::min(size - done, qsizetype(m_end - m_next));
        std::memcpy(m_next, from + done, size_t(n));
        // done is passed as the offset of these bytes within the item, so a record split across
        // buffers gets the same offset for each byte as if it were whole.
        if (scrambled)
            scrambleInPlace(m_next, n, done);
        m_next += n;
        done += n;
    }
}

// The stored length is the number of UTF-16 units, because each unit becomes exactly one byte in
// the file.
void KldWriter::text(QStringView value, bool scrambled)
{
    i32(lengthOf(value.size()));
    const qsizetype size = value.size();
    m_size += size;
    // One byte for each UTF-16 unit, converted and scrambled where it goes.
    for (qsizetype done = 0; done < size;) {
        if (m_next == m_end)
            flush();
        const qsizetype n = std::min(size - done, qsizetype(m_end - m_next));
        plat::toCp1252(value.sliced(done, n), m_next);
        if (scrambled)
            scrambleInPlace(m_next, n, done);
        m_next += n;
        done += n;
    }
}

namespace {
// A record at least this long that the window does not hold yet is read from the file
// straight into its own buffer.
constexpr qsizetype DirectReadSize = 16 * 1024;
} // namespace

// On success, m_version stops holding its default and the version-dependent reads go by the file's
// own word.
bool KldReader::readVersion()
{
    if (remaining() < 4)
        return false;
    m_version = i32();
    return true;
}

// Loops because QIODevice::read may return fewer bytes than asked for.
void KldReader::readFile(char* into, qsizetype count)
{
    while (count > 0) {
        const qint64 got = m_file.read(into, count);
        if (got <= 0)
            throw KldReadError();   // the file got shorter since it was opened, or a read error
        into += got;
        count -= qsizetype(got);
    }
}

// The bytes not yet taken move to the front, and the rest of the window is refilled behind them.
// For example, with 1 MiB left in the file, 3 bytes kept and count 8, the capacity is 256 KiB, the
// 3 bytes are moved, and 256 KiB minus 3 bytes are read. The window grows but never shrinks.
void KldReader::fill(qsizetype count)
{
    const qsizetype kept = m_end - m_next;
    // The window is the file's size at most, and grows for an item longer than itself.
    const qsizetype capacity = std::max(count, std::min(WindowSize, remaining()));
    if (m_window.size() < capacity) {
        QByteArray grown(capacity, Qt::Uninitialized);
        if (kept > 0)
            std::memcpy(grown.data(), m_next, size_t(kept));
        m_window = std::move(grown);
    } else if (kept > 0) {
        std::memmove(m_window.data(), m_next, size_t(kept));
    }
    // Never past the bytes the file held when it was opened.
    const qsizetype wanted = std::min(m_window.size(), remaining()) - kept;
    readFile(m_window.data() + kept, wanted);
    // remaining() counts from m_pos, which matches m_next, so the kept bytes were part of it and
    // wanted cannot go below zero.
    m_next = m_window.constData();
    m_end = m_next + kept + wanted;
}

QByteArray KldReader::bytes(bool scrambled)
{
    const std::int32_t length = i32();
    if (length <= 0)
        return {};
    if (length > remaining())
        throw KldReadError();   // checked before any allocation
    QByteArray value(length, Qt::Uninitialized);
    char* d = value.data();
    // The part of the item already in the window is taken first.
    const qsizetype held = std::min<qsizetype>(length, m_end - m_next);
    if (held > 0)
        std::memcpy(d, take(held), size_t(held));
    const qsizetype rest = length - held;
    // If the item was longer than the window, taking the held bytes emptied it, so any rest is
    // either read directly from the file or small enough to go through take.
    if (rest >= DirectReadSize) {
        readFile(d + held, rest);   // the window is empty: the file is at the item's rest
        // The direct read bypasses take, so m_pos is advanced here; m_next still equals m_end, and
        // the next take refills the window from the new position.
        m_pos += rest;
    } else if (rest > 0) {
        std::memcpy(d + held, take(rest), size_t(rest));
    }
    if (scrambled && from(VersionFichierBrouille))
        unscrambleInPlace(value);
    return value;
}

QString KldReader::text(bool scrambled)
{
    const std::int32_t length = i32();
    if (length <= 0)
        return {};
    if (length > remaining())
        throw KldReadError();   // checked before any allocation
    // For files before VersionFichierBrouille the bytes are decoded as they stand.
    const bool unscramble = scrambled && from(VersionFichierBrouille);
    // A short text, or one whose bytes are all in the window already, is decoded in one go from
    // the window.
    if (length < DirectReadSize || length <= m_end - m_next) {
        const char* p = take(length);
        return unscramble ? unscrambledCp1252(p, length) : plat::fromCp1252(QByteArrayView(p, length));
    }
    // A long text is decoded a window at a time: its bytes are never held whole beside it.
    QString out(length, Qt::Uninitialized);
    auto* d = reinterpret_cast<char16_t*>(out.data());
    // Each chunk is at most WindowSize bytes, so fill never has to grow a window of WindowSize to
    // serve it; done gives the offset of each chunk within the item to the unscrambling.
    for (qsizetype done = 0; done < length;) {
        const qsizetype n = std::min<qsizetype>(length - done, WindowSize);
        const auto* p = reinterpret_cast<const std::uint8_t*>(take(n));
        if (unscramble) {
            unscrambleCp1252Into(reinterpret_cast<const char*>(p), n, done, d + done);
        } else {
            for (qsizetype i = 0; i < n; ++i)
                d[done + i] = plat::Cp1252ToUtf16[p[i]];
        }
        done += n;
    }
    return out;
}

// A count written from a size above 32767 reads back as negative and gives an empty list. Each
// item needs at least four bytes, so, for example, a count of 1000 with 3000 bytes left throws.
int KldReader::listCount()
{
    const int count = i16();
    if (count <= 0)
        return 0;
    if (qsizetype(count) * 4 > remaining())
        throw KldReadError();
    return count;
}

void WriteStreamString(const QString& text, KldWriter& stream, bool scrambled)
{
    stream.text(text, scrambled);
}

void ReadStreamString(QString& text, KldReader& stream, bool scrambled)
{
    text = stream.text(scrambled);
}

// Both separators are searched, so "C:\logos/a.bmp" gives "a.bmp"; a name with neither separator
// comes back unchanged.
QString StripFolder(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? path : path.mid(cut + 1);
}

namespace {

// Shorthands for the scrambled text items that make up most of the file.
void ws(KldWriter& w, const QString& text) { WriteStreamString(text, w, true); }
QString rs(KldReader& r)
{
    QString text;
    ReadStreamString(text, r, true);
    return text;
}

// The count is written as int16, the same way TMaStringList writes its own.
void writeImpulsions(KldWriter& w, const TListeImpulsions& list)
{
    w.i16(std::int16_t(std::uint16_t(list.size())));
    for (const QByteArray& record : list)
        w.bytes(record, false);
}

void readImpulsions(KldReader& r, TListeImpulsions& list)
{
    list.clear();
    const int count = r.listCount();
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(r.bytes(false));
}

// Time of day as TimeToStr prints it, rounded to the millisecond, then cut to seconds.
bool isTimeOfDay(double dateTime, int h, int m, int s)
{
    const double ms = std::nearbyint(std::fabs(dateTime) * 86400000.0);
    if (!std::isfinite(ms))
        return false;
    const long long dayMs = static_cast<long long>(std::fmod(ms, 86400000.0));
    const long long secs = dayMs / 1000;
    return secs / 3600 == h && (secs / 60) % 60 == m && secs % 60 == s;
}

// A whole file read into temporaries, committed by the caller only when complete.
struct ParsedJob {
    // The file's parts are read into these, so a throw part way through leaves the job's own
    // fields untouched.
    TEnteteRapport header;
    TCartouche cartouche;
    TListTestsPenetro tests;
};

// Reads in the same order that writeFile writes, after the version word.
void parseJob(KldReader& r, ParsedJob& job)
{
    job.header.LoadFromStream(r);
    job.cartouche.LoadFromStream(r);
    job.tests.LoadFromStream(r, r.settings());
}

// Returns an empty string when every count fits the int16 used in the file. Otherwise it returns
// the message for the first limit found: the number of tests is checked first, then the title
// block's lists, then each test's lists, starting from test 1.
QString limitMessage(const TRapportPenetro& job)
{
    if (job.NbTests() > MaxItemsFichier)
        return QStringLiteral("Enregistrement impossible : le rapport contient plus de %1 essais.")
            .arg(MaxItemsFichier);
    auto tooLong = [](qsizetype n) { return n > MaxItemsFichier; };
    const TCartouche& c = job.Cartouche;
    bool over = tooLong(c.Reserve5.count()) || tooLong(c.Observations.count())
                || tooLong(c.MentionsCofrac.count());
    for (int i = 1; i <= job.NbTests() && !over; ++i) {
        const TTestPenetro* t = job.GetTest(i);
        over = tooLong(t->HauteursChute.count()) || tooLong(t->Zones.count())
               || tooLong(t->Couples.count()) || tooLong(t->Mesures.count())
               || tooLong(t->Impulsions.size());
    }
    if (over)
        return QStringLiteral("Enregistrement impossible : une liste du rapport contient plus de "
                              "%1 lignes.")
            .arg(MaxItemsFichier);
    return {};
}

// Copies backup to the first free name of "base - Restaure n" + ext, then "base - Restaure n (2)"
// + ext, ...: an entry already there, a link included even when it leads nowhere, is kept and
// never written through. Its path; throws as CopyFileStream.
QString copyToFreeRecoveryPath(const QString& backup, const QString& jobFile, int number)
{
    // The extension is taken as the last four characters of the first name and is kept after each
    // " (k)" suffix.
    const QString first = TRapportPenetro::RecoveryPath(jobFile, number);
    const QString stem = LessLastFour(first);
    const QString ext = first.right(4);
    QString path = first;
    for (int k = 2;; ++k) {
        struct stat st {};
        const bool taken = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        // A name is used only when lstat finds nothing there and the copy succeeds; if either
        // fails, the loop moves on to the next name.
        if (!taken && CopyFileStream(backup, path, plat::NewFile::Place::OnlyIfAbsent))
            return path;
        // The first name is tried, then " (2)" up to " (1000)", which is 1000 names in all, before
        // the loop gives up.
        if (k > 1000)
            throw std::runtime_error(
                QStringLiteral("Impossible de créer le fichier %1").arg(first).toStdString());
        path = stem + QStringLiteral(" (%1)").arg(k) + ext;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lists, title block, tests

void TMaStringList::SaveToStream(KldWriter& stream) const
{
    // m_brouille chooses whether each line is scrambled, and LoadFromStream uses it the same way.
    stream.i16(std::int16_t(std::uint16_t(count())));
    for (const QString& line : items())
        WriteStreamString(line, stream, m_brouille);
}

// The list count is checked against the bytes left before anything is reserved.
void TMaStringList::LoadFromStream(KldReader& stream)
{
    clear();
    const int n = stream.listCount();
    items().reserve(n);
    for (int i = 0; i < n; ++i)
        items().append(stream.text(m_brouille));
}

// The items must keep this order, which LoadFromStream follows item for item.
void TCartouche::SaveToStream(KldWriter& w) const
{
    ws(w, FichierLogo);
    w.bytes(LogoSuppl, false);
    for (const QString* s : {&NumDossier, &NumDevis, &Reserve1, &Reserve2, &Commune, &Reserve3, &Adresse})
        ws(w, *s);
    w.f64(Date);
    for (const QString* s : {&Reserve4, &Objectifs, &TypeReseau})
        ws(w, *s);
    Reserve5.SaveToStream(w);
    for (const QString* s : {&IntituleOuvrage, &MaitreOuvrage, &MaitreOeuvre, &Entreprise, &Reserve6})
        ws(w, *s);
    w.u8(Reserve7);
    Observations.SaveToStream(w);
    ws(w, Reserve8);
    ws(w, Reserve9);
    w.boolean(PointsTraces);
    w.boolean(PasFiches);
    w.f64(DateEtabli);
    w.f64(DateVerifie);
    w.f64(DateApprouve);
    ws(w, NomEtabli);
    ws(w, NomVerifie);
    ws(w, NomApprouve);
    w.bytes(SignEtabli, false);
    w.bytes(SignVerifie, false);
    w.bytes(SignApprouve, false);
    w.boolean(Cofrac);
    ws(w, NumCofrac);
    MentionsCofrac.SaveToStream(w);
}

void TCartouche::LoadFromStream(KldReader& r)
{
    // A crafted file must not point the report at another folder.
    FichierLogo = StripFolder(rs(r));
    // LogoSuppl and the signatures are written as unscrambled records.
    LogoSuppl = r.bytes(false);
    for (QString* s : {&NumDossier, &NumDevis, &Reserve1, &Reserve2, &Commune, &Reserve3, &Adresse})
        *s = rs(r);
    Date = r.f64();
    for (QString* s : {&Reserve4, &Objectifs, &TypeReseau})
        *s = rs(r);
    Reserve5.LoadFromStream(r);
    for (QString* s : {&IntituleOuvrage, &MaitreOuvrage, &MaitreOeuvre, &Entreprise, &Reserve6})
        *s = rs(r);
    Reserve7 = r.u8();
    Observations.LoadFromStream(r);
    Reserve8 = rs(r);
    Reserve9 = rs(r);
    // These fields are reset before each optional read, so a file from an older version gives the
    // defaults rather than values left from an earlier load.
    PointsTraces = false;
    PasFiches = false;
    if (r.from(48264)) {
        PointsTraces = r.boolean();
        PasFiches = r.boolean();
    }
    // Files without the three dates give each of them the title block's Date.
    DateEtabli = DateVerifie = DateApprouve = Date;
    NomEtabli.clear();
    NomVerifie.clear();
    NomApprouve.clear();
    if (r.from(48268)) {
        DateEtabli = r.f64();
        DateVerifie = r.f64();
        DateApprouve = r.f64();
        NomEtabli = rs(r);
        NomVerifie = rs(r);
        NomApprouve = rs(r);
    }
    // Signatures came one version before the dates and names, yet follow them in the file.
    SignEtabli.clear();
    SignVerifie.clear();
    SignApprouve.clear();
    if (r.from(48267)) {
        SignEtabli = r.bytes(false);
        SignVerifie = r.bytes(false);
        SignApprouve = r.bytes(false);
    }
    Cofrac = false;
    NumCofrac.clear();
    MentionsCofrac.clear();
    if (r.from(48269)) {
        Cofrac = r.boolean();
        NumCofrac = rs(r);
        MentionsCofrac.LoadFromStream(r);
    }
}

void TTestPenetro::SaveToStream(KldWriter& w) const
{
    // The items must keep this order, which LoadFromStream follows item for item; the version
    // gates there fall between these items.
    ws(w, NumEssai);
    ws(w, PoidsMouton);
    HauteursChute.SaveToStream(w);
    for (const QString* s : {&PoidsEnclume, &SurfacePointe, &MasseTige, &MassePointe, &ProfPreTrou,
                             &ProfVisee, &NbCoupsMini, &NbCoupsMaxi, &NbrTiges, &ProfAtteinte, &NbrCoups})
        ws(w, *s);
    w.f64(DateEssai);
    w.f64(DateAcquisition);
    for (const QString* s : {&Reserve1, &Adresse, &TypeOuvrage, &ProfGraphique})
        ws(w, *s);
    w.boolean(ProfAuto);
    Zones.SaveToStream(w);
    w.i32(LimiteRemblai);
    ws(w, Observations);
    ws(w, Reserve2);
    Couples.SaveToStream(w);
    w.i32(Reserve3);
    w.i32(FonctionB);
    w.i32(FonctionAutre);
    w.i32(FonctionG);
    ws(w, PasH);
    w.i32(Refus);
    Mesures.SaveToStream(w);
    for (const QString* s :
         {&LibeleCanalisation1, &ProfCanalisation1, &DiametreCanalisation1, &PosXCanalisation1,
          &LibeleCanalisation2, &ProfCanalisation2, &DiametreCanalisation2, &PosXCanalisation2,
          &LibeleCanalisation3, &ProfCanalisation3, &DiametreCanalisation3, &PosXCanalisation3,
          &LibeleNiveauEau, &ProfNiveauEau, &PosXNiveauEau, &Reserve4})
        ws(w, *s);
    w.i32(ResultatRemblai);
    w.i32(ResultatEnrobage);
    ws(w, OriginesClassif);
    ws(w, Accreditation);
    w.boolean(EchelleLog);
    w.f64(BorneMin);
    w.f64(BorneMax);
    w.boolean(Norme);
    for (const QString* s : {&Operateur, &RegardAmont, &RegardAval, &Distance})
        ws(w, *s);
    w.u8(PositionTest);
    w.boolean(LocalisRegard);
    ws(w, LocalisAutre);
    ws(w, EtalonReference);
    w.f64(EtalonDate);
    w.f32(EtalonMasse);
    w.i32(EtalonHauteur);
    for (double v : {Latitude, Longitude, Altitude, HauteurEllipsoidale, DRMS})
        w.f64(v);
    writeImpulsions(w, Impulsions);
    w.bytes(Photo, false);
}

// Reads into a test that holds its creation defaults: fields the file's version lacks keep them.
void TTestPenetro::LoadFromStream(KldReader& r)
{
    NumEssai = rs(r);
    PoidsMouton = rs(r);
    HauteursChute.LoadFromStream(r);
    // Older files lack these four test conditions, so they take their values from the reader's
    // settings.
    if (r.from(48266)) {
        PoidsEnclume = rs(r);
        SurfacePointe = rs(r);
        MasseTige = rs(r);
        MassePointe = rs(r);
    } else {
        const Settings& s = r.settings();
        PoidsEnclume = s.PoidsEnclume;
        SurfacePointe = s.SurfacePointe;
        MasseTige = s.MasseTige;
        MassePointe = s.MassePointe;
    }
    for (QString* s : {&ProfPreTrou, &ProfVisee, &NbCoupsMini, &NbCoupsMaxi, &NbrTiges,
                       &ProfAtteinte, &NbrCoups})
        *s = rs(r);
    DateEssai = r.f64();
    // The acquisition date is zero when the file's version does not store it.
    DateAcquisition = r.from(48270) ? r.f64() : 0.0;
    for (QString* s : {&Reserve1, &Adresse, &TypeOuvrage, &ProfGraphique})
        *s = rs(r);
    ProfAuto = r.from(48260) ? r.boolean() : true;
    Zones.LoadFromStream(r);
    // The file's version decides whether LimiteRemblai is read or set to the number of zones just
    // read.
    LimiteRemblai = r.from(48263) ? r.i32() : std::int32_t(Zones.count());
    Observations = rs(r);
    Reserve2 = rs(r);
    Couples.LoadFromStream(r);
    Reserve3 = r.i32();
    FonctionB = r.i32();
    FonctionAutre = r.i32();
    FonctionG = r.i32();
    PasH = rs(r);
    Refus = r.i32();
    Mesures.LoadFromStream(r);
    for (QString* s : {&LibeleCanalisation1, &ProfCanalisation1, &DiametreCanalisation1,
                       &PosXCanalisation1})
        *s = rs(r);
    if (r.from(48271)) {
        for (QString* s : {&LibeleCanalisation2, &ProfCanalisation2, &DiametreCanalisation2,
                           &PosXCanalisation2, &LibeleCanalisation3, &ProfCanalisation3,
                           &DiametreCanalisation3, &PosXCanalisation3})
            *s = rs(r);
    }
    for (QString* s : {&LibeleNiveauEau, &ProfNiveauEau, &PosXNiveauEau, &Reserve4})
        *s = rs(r);
    ResultatRemblai = r.i32();
    ResultatEnrobage = r.from(48263) ? r.i32() : 0;
    OriginesClassif = rs(r);
    Accreditation = rs(r);
    EchelleLog = r.boolean();
    BorneMin = r.f64();
    BorneMax = r.f64();
    Norme = r.boolean();
    if (r.from(48257)) {
        Operateur = rs(r);
        RegardAmont = rs(r);
        RegardAval = rs(r);
        Distance = rs(r);
        PositionTest = r.u8();
    }
    if (r.from(48267)) {
        LocalisRegard = r.boolean();
        LocalisAutre = rs(r);
    }
    if (r.from(48258)) {
        EtalonReference = rs(r);
        EtalonDate = r.f64();
        EtalonMasse = r.f32();
        EtalonHauteur = r.i32();
    }
    if (r.from(48262)) {
        Latitude = r.f64();
        Longitude = r.f64();
        Altitude = r.f64();
        HauteurEllipsoidale = r.f64();
        DRMS = r.f64();
    } else {
        // Older files have no position, so all five values are set to zero.
        Latitude = Longitude = Altitude = HauteurEllipsoidale = DRMS = 0.0;
    }
    if (r.from(48259))
        readImpulsions(r, Impulsions);
    else
        Impulsions.clear();
    Photo = r.from(48265) ? r.bytes(false) : QByteArray();

    // Conversions of older files.
    if (!r.from(48260)) {
        // A test date whose time of day reads 16:07:03 keeps only its whole-day part.
        if (isTimeOfDay(DateEssai, 16, 7, 3))
            DateEssai = std::trunc(DateEssai);
        // Files before 48260 number the results from 3 one lower: shifted in 32-bit unsigned
        // arithmetic, so a crafted maximum wraps instead of overflowing.
        if (ResultatRemblai >= 3)
            ResultatRemblai = std::int32_t(std::uint32_t(ResultatRemblai) + 1u);
    }
    // Runs for every version: the first " H " is removed from each zone, all three characters of
    // it.
    for (QString& zone : Zones.items()) {
        const qsizetype at = zone.indexOf(QStringLiteral(" H "));
        if (at >= 0)
            zone.remove(at, 3);
    }
    // An empty PasH becomes "0,10".
    if (PasH.isEmpty())
        PasH = QStringLiteral("0,10");
    // NbrCoups is always recomputed from the number of measures, whatever the file held.
    NbrCoups = QString::fromLatin1(std::to_string(Mesures.count()).c_str());
    if (Mesures.count() == 0) {
        NbrTiges = QStringLiteral("1");
    } else {
        const QString& last = Mesures[Mesures.count() - 1];
        // The text after the first '=' of the last measure, cut to 255 units. For example, "3=12"
        // gives "12"; with no '=', indexOf returns -1 and the whole text is taken.
        NbrTiges = last.mid(last.indexOf(u'=') + 1, 255);
    }
}

// The count is written through uint16 as int16, the same way TMaStringList writes its own.
void TListTestsPenetro::SaveToStream(KldWriter& w) const
{
    w.i16(std::int16_t(std::uint16_t(m_tests.size())));
    for (const auto& test : m_tests)
        test->SaveToStream(w);
}

// Tests are appended without clearing the list, so a fresh list is needed to get only the file's
// tests. Each test is built with the settings, so any field that the file's version lacks keeps
// its creation default.
void TListTestsPenetro::LoadFromStream(KldReader& r, const Settings& settings)
{
    const int count = r.listCount();
    for (int i = 0; i < count; ++i) {
        auto test = std::make_unique<TTestPenetro>(settings);
        test->LoadFromStream(r);
        m_tests.push_back(std::move(test));
    }
}

// ---------------------------------------------------------------------------------------------
// The job

void TEnteteRapport::SaveToStream(KldWriter& w) const
{
    // The items must keep this order, which LoadFromStream follows item for item.
    const TEnteteRapport& e = *this;
    w.u16(e.MargeH);
    w.u16(e.Marge);
    w.i32(e.PremierePage);
    ws(w, e.Cartouche1);
    ws(w, e.Cartouche2);
    ws(w, e.Cartouche3);
    ws(w, e.Pages1);
    ws(w, e.Pages2);
    w.u8(e.TypeRapport);
    w.boolean(e.AvecPageGarde);
    w.boolean(e.AvecCriteres);
    w.boolean(e.AvecSynthese);
    w.boolean(e.AvecPenetrogrammes);
    w.boolean(e.AvecTableauxMesures);
    w.boolean(e.AvecSchemaReseau);
    w.boolean(e.Confidentiel);
    w.i32(e.NbSignatures);
}

// Fields that the file's version does not store are not touched, so they keep whatever values this
// header already had.
void TEnteteRapport::LoadFromStream(KldReader& r)
{
    TEnteteRapport& e = *this;
    e.MargeH = r.u16();
    e.Marge = r.u16();
    e.PremierePage = r.i32();
    e.Cartouche1 = rs(r);
    e.Cartouche2 = rs(r);
    e.Cartouche3 = rs(r);
    e.Pages1 = rs(r);
    e.Pages2 = rs(r);
    e.TypeRapport = r.u8();
    e.AvecPageGarde = r.boolean();
    if (r.from(48261))
        e.AvecCriteres = r.boolean();
    e.AvecSynthese = r.boolean();
    e.AvecPenetrogrammes = r.boolean();
    if (r.from(48270))
        e.AvecTableauxMesures = r.boolean();
    if (r.from(48261))
        e.AvecSchemaReseau = r.boolean();
    e.Confidentiel = r.boolean();
    e.NbSignatures = r.i32();
}

void TRapportPenetro::writeFile(KldWriter& w)
{
    // The job itself loses the logo's folder too, not only the copy in the file.
    Cartouche.FichierLogo = StripFolder(Cartouche.FichierLogo);
    // The version word comes first, and KldReader::readVersion reads it back before anything else.
    w.i32(VersionFichierCourante);
    Entete.SaveToStream(w);
    Cartouche.SaveToStream(w);
    ListeTests.SaveToStream(w);
    // A closing int32 of zero follows the tests.
    w.i32(0);
}

// Holds the same bytes that SaveToFile writes, in memory, with no limit check and no backup.
QByteArray TRapportPenetro::SaveToBytes()
{
    return KldWriter::collect([this](KldWriter& w) { writeFile(w); });
}

// For example, "/x/Chantier.KLD" gives RepertoireRapports + "Sauvegardes/Chantier.BK1" on the
// first save and ".BAK" otherwise. Only the text after the last dot is removed, and
// RepertoireRapports is joined without a separator.
QString TRapportPenetro::BackupPath(const QString& jobFile, bool first) const
{
    QString name = QFileInfo(jobFile).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return m_settings->RepertoireRapports + QStringLiteral("Sauvegardes/") + name
           + (first ? QStringLiteral(".BK1") : QStringLiteral(".BAK"));
}

// For example, job file X.KLD with number 2 gives a name ending in " - Restaure 2.KLD"; the last
// four characters of jobFile are kept as the extension.
QString TRapportPenetro::RecoveryPath(const QString& jobFile, int number)
{
    return LessLastFour(jobFile) + QStringLiteral(" - Restaure %1").arg(number)
           + jobFile.right(4);
}

void TRapportPenetro::SaveToFile()
{
    // Limits are checked before anything on disk is touched, so a refused save leaves both the
    // file and its backups as they were.
    const QString refused = limitMessage(*this);
    if (!refused.isEmpty())
        throw std::runtime_error(refused.toStdString());

    if (QFileInfo::exists(NomFichier)) {
        const QString backup = BackupPath(NomFichier, PremiereSauvegarde);
        const QString folder = QFileInfo(backup).absolutePath();
        if (!QDir().mkpath(folder))
            throw std::runtime_error(
                QStringLiteral("Impossible de créer le répertoire :\n\"%1\"").arg(folder).toStdString());
        // Any backup is made before the new bytes are written.
        plat::backUpFile(NomFichier, backup);
    }

    // Written as it is encoded: the file's bytes are never held whole beside the job.
    plat::SaveError error;
    const auto fill = [this](const plat::ByteSink& sink) {
        KldWriter w(sink);
        writeFile(w);
        w.finish();
    };
    if (!plat::saveFileFrom(NomFichier, fill, error))
        throw std::runtime_error(plat::SaveErrorText(error, NomFichier).toStdString());
    // Both flags are cleared only after the save succeeds, so a failed save keeps the job marked
    // as modified.
    Modifie = false;
    PremiereSauvegarde = false;
}

void TRapportPenetro::SaveToFileAs(const QString& path)
{
    // If the save throws, the previous name is restored, so the job still refers to the file it
    // was last saved to or loaded from.
    const QString previous = NomFichier;
    NomFichier = path;
    try {
        SaveToFile();
    } catch (...) {
        NomFichier = previous;
        throw;
    }
}

// Every exception becomes Damaged, including KldReadError, length_error and failed allocations.
LoadResult TRapportPenetro::LoadFile(const QString& path)
{
    try {
        return loadFileUnguarded(path);
    } catch (...) {
        return LoadResult::Damaged;
    }
}

LoadResult TRapportPenetro::loadFileUnguarded(const QString& path)
{
    QFile file(path);
    qint64 size = 0;
    try {
        size = plat::openForReading(file, QIODevice::Unbuffered);
    } catch (const std::runtime_error&) {
        // A file that cannot be opened is reported as Damaged, the same as one that cannot be
        // read.
        return LoadResult::Damaged;
    }
    KldReader r(file, size, *m_settings);
    if (!r.readVersion())
        return LoadResult::Damaged;
    const std::int32_t version = r.version();
    // VersionFichier is set even when the file is rejected.
    VersionFichier = version;
    // For example, 48300 gives Newer, while 48400 or 48200 gives Damaged.
    if (version > VersionFichierCourante && version <= VersionFichierMax)
        return LoadResult::Newer;
    if (version < VersionFichierMin || version > VersionFichierCourante)
        return LoadResult::Damaged;

    auto job = std::make_unique<ParsedJob>();
    // Header fields that the file's version lacks keep the job's current values because of this
    // seeding.
    job->header = Entete;   // fields the file lacks keep the job's values
    parseJob(r, *job);

    // Committed only once parseJob has returned, so a throw inside it leaves the job whole.
    Entete = job->header;
    Cartouche = std::move(job->cartouche);
    ListeTests = std::move(job->tests);
    NomFichier = path;
    PremiereSauvegarde = true;
    IndexCourant = 0;
    TestCourant = nullptr;
    // The current test goes back to the first test, or to none when the list is empty.
    if (ListeTests.Count() > 0)
        SetCurrentTest(1);
    Modifie = false;
    return LoadResult::Loaded;
}

// Number 1 looks for the .BK1 backup, and number 2 looks for the .BAK backup.
LoadFailure TRapportPenetro::RecoverFailedLoad(const QString& path, LoadResult result) const
{
    LoadFailure failure;
    if (result == LoadResult::Newer) {
        failure.text = QStringLiteral("Fichier réalisé avec une version plus récente du logiciel...\r\n"
                                      "Ouverture impossible avec cette version.");
        return failure;
    }

    const QString head = QStringLiteral("Impossible de lire le fichier ") + path + QStringLiteral("\n\r");
    QStringList made;
    bool anyBackup = false;
    for (int number = 1; number <= 2; ++number) {
        const QString backup = BackupPath(path, number == 1);
        if (!QFileInfo::exists(backup))
            continue;
        anyBackup = true;
        try {
            // A failed copy is recorded, and the other backup is still tried.
            made << copyToFreeRecoveryPath(backup, path, number);
        } catch (const std::exception& e) {
            failure.copyErrors << QString::fromUtf8(e.what());
        }
    }

    QString& text = failure.text;
    if (!made.isEmpty()) {
        text = head + QStringLiteral("Les données sont corrompues.") + QStringLiteral("\r\n")
               + QStringLiteral("Les fichiers suivants ont été récupérés du dossier de sauvegarde :")
               + QStringLiteral("\r\n\r\n");
        for (const QString& copy : made)
            text += QStringLiteral("   - ") + copy + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n")
                + QStringLiteral("Ouvrez chacun de ces fichiers et conservez celui contenant le plus de données.");
    } else if (anyBackup) {
        // The backups exist but none could be copied; the copy errors come first.
        text = head + QStringLiteral("Les données sont corrompues.");
    } else {
        text = head
               + QStringLiteral("Les données sont corrompues et aucune sauvegarde n'existe sur ce poste.")
               + QStringLiteral("\n\r") + QStringLiteral("Opération abandonnée...");
    }
    return failure;
}

QString TRapportPenetro::MergeRefusedMessage()
{
    return QStringLiteral("Fichier non reconnu ou réalisé avec\n\rune version plus récente du logiciel !");
}

// Unlike LoadFile, errors from opening and reading are thrown to the caller. Files that are newer,
// older than VersionFichierMin or not named *.KLD give false.
bool TRapportPenetro::MergeFile(const QString& path)
{
    QFile file(path);
    const qint64 size = plat::openForReading(file, QIODevice::Unbuffered);
    KldReader r(file, size, *m_settings);
    if (!r.readVersion())
        throw KldReadError();
    const std::int32_t version = r.version();
    VersionFichier = version;
    // The extension is compared in upper case, so ".kld" is accepted as well.
    if (path.right(4).toUpper() != QStringLiteral(".KLD") || version < VersionFichierMin
        || version > VersionFichierCourante) {
        return false;
    }

    auto job = std::make_unique<ParsedJob>();
    job->header = Entete;
    parseJob(r, *job);   // a read error leaves the job as it was
    // Said now, while the job is as it was, not at the save the job could no longer make.
    const int merged = job->tests.Count();
    if (!RoomForTests(merged))
        throw std::length_error((QStringLiteral("Fusion impossible : avec ")
                                 + (merged == 1 ? QStringLiteral("l'essai") : QStringLiteral("les %1 essais").arg(merged))
                                 // One arg() for both: a file name may hold "%2".
                                 + QStringLiteral(" du fichier %1, le rapport compterait %2 essais.\r\n")
                                       .arg(path, plat::IntToStr(qint64(NbTests()) + merged))
                                 + TestsLimitText())
                                    .toStdString());

    // The header read from the file replaces Entete, and fields its version lacks keep Entete's
    // values from the seeding above.
    Entete = job->header;   // the file's title block is dropped: the job keeps its own
    ListeTests.TakeFrom(job->tests);
    // The current test goes back to the first test once the merged tests have been added.
    IndexCourant = 0;
    TestCourant = nullptr;
    if (ListeTests.Count() > 0)
        SetCurrentTest(1);
    // The job is marked as modified because the merged tests have not been saved yet.
    Modifie = true;
    return true;
}
