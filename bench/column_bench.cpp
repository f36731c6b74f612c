// column_bench: what moving one column of a row-major HPC::Matrix between two
// processes costs with a vector datatype, against packing it with MPI_Pack, a
// hand-written copy loop, and the same payload already contiguous.
//
// Rank 0 sends column 1 of its n x n matrix, rank 1 receives it into its own
// column 1 and sends it back; the latency is half the round trip. Methods:
//   vector-per-call  vector type created, committed and freed around every
//                    transfer, as a6_send_column does
//   vector           the same type committed once and reused
//   pack             MPI_Pack into an MPI_PACKED buffer, contiguous send, MPI_Unpack
//   manual           copy loop into n contiguous doubles, send, copy loop out
//   contiguous       n doubles already contiguous on both sides: the lower bound
#include <mpi.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/matrix.hpp"

namespace {

constexpr int kColumn = 1;
// Upper bound for orders on the command line. It also keeps i below the 1e6 step that separates
// one block's values from the next, and lets the doubling in parseOptions stop at 65536, far from
// int overflow.
constexpr int kMaxOrder = 32768;
constexpr int kTag = 0;
// Every pattern and block value is a whole number, so -0.5 can equal none of them. It has an exact
// binary form, which lets validate compare with != and no tolerance.
constexpr double kSentinel = -0.5;
// OSU micro-benchmark convention: payloads above this many bytes are large.
constexpr long kLargePayload = 8192;
// A fraction of the median: samples with median 10, min 9 and max 12 have a spread of 0.3 and are
// measured again.
constexpr double kNoisySpread = 0.25;
constexpr int kRetries = 2;

// The enumerators double as array indices: run stores samples and figures by position in kMethods
// and looks a figure up by casting the Method, so the two orders must agree.
enum class Method { VectorPerCall, Vector, Pack, Manual, Contiguous };
constexpr std::array<Method, 5> kMethods{Method::VectorPerCall, Method::Vector, Method::Pack,
                                         Method::Manual, Method::Contiguous};
static_assert(
    [] {
        // Checks at compile time that each entry sits at its own enum value. Without this a
        // reordered list would still build, but the ratios would be computed from the wrong
        // methods' medians.
        for (std::size_t k = 0; k < kMethods.size(); ++k) {
            if (static_cast<std::size_t>(kMethods[k]) != k) return false;
        }
        return true;
    }(),
    "kMethods lists the methods in the order of the enum");

const char* methodName(Method m) {
    switch (m) {
        case Method::VectorPerCall: return "vector-per-call";
        case Method::Vector: return "vector";
        case Method::Pack: return "pack";
        case Method::Manual: return "manual";
        case Method::Contiguous: return "contiguous";
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // when a new method has no name here.
    return "?";
}

const char* const kHelp = R"(usage: mpiexec -n 2 column_bench [options]

Measures, side by side in one run, the latency of moving column 1 of an n x n
row-major matrix of doubles from rank 0 to rank 1 and back (half the round
trip, in microseconds), with five methods:
  vector-per-call  MPI_Type_vector created, committed and freed around every
                   transfer (what a6_send_column does)
  vector           the same vector type committed once and reused
  pack             MPI_Pack into an MPI_PACKED buffer, contiguous send, MPI_Unpack
  manual           copy loop into n contiguous doubles, send, copy loop out
  contiguous       n doubles already contiguous on both sides (the lower bound)
Every timed block is validated: rank 1's column must hold what rank 0 sent and
the rest of its matrix a sentinel; a wrong result is an error, not a figure.

Options:
  --orders LIST      comma-separated matrix orders, each 1..32768
                     (default: 3, then powers of two from 4 to the max order)
  --max-order N      largest order of the default sweep, 4..32768 (default 8192)
  --iterations N     timed round trips per figure, split evenly over its
                     repetitions (default, as the OSU benchmarks: 10000 for
                     payloads up to 8192 bytes, 1000 above)
  --warmup N         untimed round trips before each repetition (default, as
                     the OSU benchmarks: 100, or 10 above 8192 bytes)
  --repetitions N    repetitions per figure, 1..99 (default 5); a figure is their
                     median. A figure whose spread (max - min) / median exceeds 25%
                     is measured again, up to 2 times, and marked * if it stays noisy
  --csv FILE         also write one row per (method, order): median, min and max
                     latency in microseconds, iterations, repetitions, noisy
  --help             this text

Output: a header naming the MPI library and the settings, then one row per
order as it is measured: n, payload bytes, the median latency of each method,
and the ratios vector/manual, vector/pack and vector/contiguous (below 1: the
datatype is faster). An order whose matrices would not fit the memory
available is refused before anything is allocated.
Exit status: 0 on success, 1 for a wrong process count or an order that does
not fit, 2 for a bad option, and the MPI library's abort status for a wrong result.
)";

// Filled by parseOptions on every rank. The numeric defaults 0 and -1 lie outside what the command
// line accepts, so they can mark a setting the user left alone.
struct Options {
    std::vector<int> orders;
    int maxOrder = 8192;
    int iterations = 0;  // 0: by payload
    int warmup = -1;     // -1: by payload
    int repetitions = 5;
    std::string csv;
    bool help = false;
};

// Accepts a decimal integer only if it uses up the whole text: "12x" leaves end at 'x' and gives
// nothing. The empty text is turned away first, because strtol would return 0 for it with end
// already at the terminator.
std::optional<long> parseInt(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

// Parses the command line; returns an error text, empty on success.
std::string parseOptions(int argc, char** argv, Options& opt) {
    bool maxOrderGiven = false;
    for (int k = 1; k < argc; ++k) {
        std::string arg = argv[k];
        std::string value;
        bool hasValue = false;
        // Splits at the first '=', so "--csv=a=b.csv" gives the value "a=b.csv". Arguments that
        // don't begin with "--" are left whole and end up as unknown options.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        if (arg == "--help") {
            // Parsing goes on after this, so a later bad option still yields an error text; main
            // looks at help first and ignores it.
            opt.help = true;
            continue;
        }
        const bool takesValue = arg == "--orders" || arg == "--max-order" ||
                                arg == "--iterations" || arg == "--warmup" ||
                                arg == "--repetitions" || arg == "--csv";
        if (!takesValue) {
            return "unknown option " + arg;
        }
        if (!hasValue) {
            if (k + 1 >= argc) {
                return arg + " needs a value";
            }
            value = argv[++k];
        }
        // Range check shared by the integer options. It writes out only on success and returns the
        // error text otherwise, naming the option through the captured arg.
        auto number = [&](long low, long high, long& out) -> std::string {
            const auto v = parseInt(value);
            if (!v || *v < low || *v > high) {
                return arg + " takes an integer from " + std::to_string(low) + " to " +
                       std::to_string(high) + ", not '" + value + "'";
            }
            out = *v;
            return {};
        };
        long v = 0;
        std::string error;
        if (arg == "--orders") {
            std::stringstream list(value);
            std::string item;
            // A repeated --orders replaces the earlier list instead of adding to it.
            opt.orders.clear();
            while (std::getline(list, item, ',')) {
                // An empty item, as in "3,,4", fails parseInt and is reported like any other bad
                // order.
                const auto n = parseInt(item);
                if (!n || *n < 1 || *n > kMaxOrder) {
                    return "--orders takes orders from 1 to " + std::to_string(kMaxOrder) +
                           ", not '" + item + "'";
                }
                opt.orders.push_back(static_cast<int>(*n));
            }
            if (opt.orders.empty()) {
                return "--orders needs at least one order";
            }
        } else if (arg == "--max-order") {
            error = number(4, kMaxOrder, v);
            // After a failed check v is still 0 and is stored here, but the error check at the end
            // of the loop body returns before anyone uses it. The branches below rely on the same
            // thing.
            opt.maxOrder = static_cast<int>(v);
            maxOrderGiven = true;
        } else if (arg == "--iterations") {
            // Starts at 1 because 0 means "choose by payload". Warmup may really be 0, so there -1
            // plays that part.
            error = number(1, 100000000, v);
            opt.iterations = static_cast<int>(v);
        } else if (arg == "--warmup") {
            error = number(0, 100000000, v);
            opt.warmup = static_cast<int>(v);
        } else if (arg == "--repetitions") {
            error = number(1, 99, v);
            opt.repetitions = static_cast<int>(v);
        } else {
            if (value.empty()) {
                return "--csv needs a file name";
            }
            opt.csv = value;
        }
        if (!error.empty()) {
            return error;
        }
    }
    // Tested after the loop so that the order of the two options doesn't matter. It needs its own
    // flag, since maxOrder has a default and can't show whether it was given.
    if (maxOrderGiven && !opt.orders.empty()) {
        return "--orders and --max-order exclude each other";
    }
    if (opt.orders.empty()) {
        opt.orders.push_back(3);
        // With the default limit of 8192 this gives 4, 8, 16 and so on to 8192. A limit between
        // powers is not itself measured: 5000 ends the sweep at 4096.
        for (int n = 4; n <= opt.maxOrder; n *= 2) {
            opt.orders.push_back(n);
        }
    }
    return {};
}

long payloadBytes(int n) { return static_cast<long>(n) * static_cast<long>(sizeof(double)); }
int iterationsFor(const Options& opt, int n) {
    if (opt.iterations > 0) return opt.iterations;
    // The limit itself counts as small: order 1024 is exactly 8192 bytes and gets 10000 round
    // trips, order 2048 is 16384 bytes and gets 1000. This is the total for a figure; run divides
    // it among the repetitions.
    return payloadBytes(n) > kLargePayload ? 1000 : 10000;
}
int warmupFor(const Options& opt, int n) {
    if (opt.warmup >= 0) return opt.warmup;
    return payloadBytes(n) > kLargePayload ? 10 : 100;
}

// ---- memory available ------------------------------------------------------

constexpr double kUnlimited = std::numeric_limits<double>::infinity();

// Reads the first word of a one-value file. A missing file, "max" and text that is no integer all
// become infinity, so that an unknown limit refuses nothing.
double readNumber(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text) || text == "max") return kUnlimited;
    const auto v = parseInt(text);
    return v ? static_cast<double>(*v) : kUnlimited;
}

// Bytes this node can still give: MemAvailable, and the headroom of this
// process's cgroup where it has a limit.
double nodeAvailable() {
    double available = kUnlimited;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        // /proc/meminfo counts in units of 1024 bytes. If the key never turns up, available stays
        // infinite and this source sets no limit.
        if (key == "MemAvailable:") available = kib * 1024.0;
    }
    std::ifstream cgroup("/proc/self/cgroup");
    std::string line;
    while (std::getline(cgroup, line)) {
        // The "0::" prefix marks the cgroup v2 entry; what follows its three characters is the
        // group's path below the mount point.
        if (line.rfind("0::", 0) == 0) {
            const std::string dir = "/sys/fs/cgroup" + line.substr(3);
            const double limit = readNumber(dir + "/memory.max");
            const double used = readNumber(dir + "/memory.current");
            // Both numbers must be known. An infinite usage subtracted from a finite limit would
            // give minus infinity and refuse every order.
            if (limit != kUnlimited && used != kUnlimited) {
                available = std::min(available, limit - used);
            }
        }
    }
    return available;
}

// Bytes this process may still map under its address-space limit.
double processAvailable() {
    rlimit limit{};
    // A failed query is treated like no limit, so the check then rests on the node's memory alone.
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    // The first field of statm is the total mapped size in pages, which is what RLIMIT_AS limits;
    // resident memory would be the wrong measure here.
    statm >> pages;
    return static_cast<double>(limit.rlim_cur) - pages * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// What one rank allocates for order n: its matrix, the contiguous buffer and
// the pack buffer (the MPI library's own needs come on top).
double bytesPerRank(int n) {
    // Computed in double, so n * n can't overflow an int: order 32768 would already need 2^30
    // elements of 8 bytes. The matrix dominates: order 8192 takes 0.5 GiB, the two buffers 128 KiB
    // together, and 4096 bytes are left as margin.
    return static_cast<double>(n) * n * sizeof(double) + 2.0 * payloadBytes(n) + 4096.0;
}

std::string gib(double bytes) {
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << bytes / (1024.0 * 1024.0 * 1024.0) << " GiB";
    return out.str();
}

// ---- one rank's side of the ping-pong --------------------------------------

// The committed vector type of one column of m: dim1() doubles, dim2() apart.
MPI_Datatype columnTypeOf(HPC::Matrix& m) {
    MPI_Datatype type;
    // Blocks of one double, a row length apart. The type holds no address, so it describes any
    // column, depending on the element the transfer starts from. The caller owns it and must free
    // it.
    MPI_Type_vector(m.dim1(), 1, m.dim2(), MPI_DOUBLE, &type);
    MPI_Type_commit(&type);
    return type;
}

[[noreturn]] void wrongResult(Method method, int n, const std::string& where, double got,
                              double want) {
    std::ostringstream out;
    out << "column_bench: " << methodName(method) << " at order " << n
        << " moved the wrong data: " << where << " is " << got << ", expected " << want;
    std::cerr << out.str() << std::endl;
    // Ends both ranks, since the peer may be waiting in a barrier or a receive that this rank will
    // never match.
    MPI_Abort(MPI_COMM_WORLD, 3);
    // Keeps the [[noreturn]] promise in case MPI_Abort comes back.
    std::abort();
}

// One rank's matrix, buffers and column type for one order. Both ranks must build one for the same
// order and call block with the same arguments in the same sequence, because every send and
// barrier needs its partner on the other side. It must be destroyed before MPI_Finalize, as the
// destructor frees an MPI type.
class Endpoint {
public:
    Endpoint(int rank, int n) : rank_(rank), peer_(1 - rank), n_(n), m_(n), line_(n, kSentinel) {
        // Rank 0 holds a known pattern, rank 1 a sentinel, so any element
        // written where it should not be shows in the validation.
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                m_(i, j) = rank == 0 ? pattern(i, j) : kSentinel;
            }
        }
        columnType_ = columnTypeOf(m_);
        int packSize = 0;
        // MPI gives an upper bound for the packed column, which may exceed the payload, so the
        // buffer is sized from this and not from n doubles.
        MPI_Pack_size(1, columnType_, MPI_COMM_WORLD, &packSize);
        packed_.resize(static_cast<std::size_t>(packSize));
    }
    ~Endpoint() { MPI_Type_free(&columnType_); }
    // A copy would hold the same type handle, and both destructors would free it.
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    // One validated, timed block of round trips; returns rank 0's latency in
    // microseconds (half the mean round trip).
    double block(Method method, int warmup, int iterations, int serial) {
        // Resets the column before the warmup, so data left by the previous block or method can't
        // pass validation.
        prepare(serial);
        for (int k = 0; k < warmup; ++k) roundTrip(method);
        // Lines the ranks up after the warmup, so that rank 0's clock doesn't include waiting for
        // rank 1 to get there.
        MPI_Barrier(MPI_COMM_WORLD);
        const double start = MPI_Wtime();
        for (int k = 0; k < iterations; ++k) roundTrip(method);
        const double elapsed = MPI_Wtime() - start;
        // The receiver first: its result is the one that matters, and a
        // wrong one ends the job before rank 0 reports anything.
        if (rank_ == 1) validate(method, serial);
        MPI_Barrier(MPI_COMM_WORLD);
        if (rank_ == 0) validate(method, serial);
        // Each iteration is two transfers, hence the 2: 0.01 s for 2000 round trips is 2.5
        // microseconds.
        double latency = elapsed / (2.0 * iterations) * 1e6;
        // Replaces rank 1's own timing with rank 0's. Both ranks then hold identical samples and
        // decide alike in run whether to measure again; if they differed, one would enter a block
        // without its partner and hang.
        MPI_Bcast(&latency, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
        return latency;
    }

private:
    double pattern(int i, int j) const { return static_cast<double>(i) * n_ + j; }
    // The column's values in block `serial`: distinct from the pattern, the
    // sentinel and every other block's.
    static double value(int i, int serial) { return -1.0 - i - 1e6 * (serial + 1); }

    // Fills both places a method may send from, the matrix column and the contiguous line. On rank
    // 1 both become the sentinel, so validate can also tell that a method left the other place
    // untouched.
    void prepare(int serial) {
        for (int i = 0; i < n_; ++i) {
            const double v = rank_ == 0 ? value(i, serial) : kSentinel;
            m_(i, kColumn) = v;
            line_[static_cast<std::size_t>(i)] = v;
        }
    }

    void roundTrip(Method method) {
        // The opposite roles pair each send with a receive: rank 0 sends then receives, rank 1
        // receives then sends back what it got.
        const bool first = rank_ == 0;  // rank 0 sends first, rank 1 receives first
        move(method, first);
        move(method, !first);
    }

    void transfer(bool sending, void* buffer, int count, MPI_Datatype type) {
        MPI_Request request = MPI_REQUEST_NULL;
        if (sending) {
            MPI_Isend(buffer, count, type, peer_, kTag, MPI_COMM_WORLD, &request);
        } else {
            MPI_Irecv(buffer, count, type, peer_, kTag, MPI_COMM_WORLD, &request);
        }
        // Waiting here means the transfer has completed on this side: callers may unpack, copy out
        // or reuse the buffer as soon as it returns.
        MPI_Wait(&request, MPI_STATUS_IGNORE);
    }

    // One send or one receive of the column, the way the method moves it.
    void move(Method method, bool sending) {
        const int packedSize = static_cast<int>(packed_.size());
        switch (method) {
            case Method::VectorPerCall: {
                // Creation and release are inside the timed path on both ranks, which is the cost
                // this method adds to Vector; the transfer itself is the same.
                MPI_Datatype type = columnTypeOf(m_);
                transfer(sending, &m_(0, kColumn), 1, type);
                MPI_Type_free(&type);
                break;
            }
            case Method::Vector:
                transfer(sending, &m_(0, kColumn), 1, columnType_);
                break;
            case Method::Pack:
                if (sending) {
                    int position = 0;
                    MPI_Pack(&m_(0, kColumn), 1, columnType_, packed_.data(), packedSize,
                             &position, MPI_COMM_WORLD);
                    // After MPI_Pack, position is the number of bytes written, so only those are
                    // sent and not the whole upper bound.
                    transfer(true, packed_.data(), position, MPI_PACKED);
                } else {
                    // The receiver doesn't know the packed length in advance and offers its full
                    // buffer; MPI allows a message shorter than the receive count.
                    transfer(false, packed_.data(), packedSize, MPI_PACKED);
                    int position = 0;
                    MPI_Unpack(packed_.data(), packedSize, &position, &m_(0, kColumn), 1,
                               columnType_, MPI_COMM_WORLD);
                }
                break;
            case Method::Manual:
                if (sending) {
                    // The copies on either side are part of the measured time, as packing and
                    // unpacking are in Pack.
                    for (int i = 0; i < n_; ++i) line_[static_cast<std::size_t>(i)] = m_(i, kColumn);
                    transfer(true, line_.data(), n_, MPI_DOUBLE);
                } else {
                    transfer(false, line_.data(), n_, MPI_DOUBLE);
                    for (int i = 0; i < n_; ++i) m_(i, kColumn) = line_[static_cast<std::size_t>(i)];
                }
                break;
            case Method::Contiguous:
                // The matrix isn't touched: rank 1 sends back the very buffer it received into,
                // and validate expects its column to remain at the sentinel.
                transfer(sending, line_.data(), n_, MPI_DOUBLE);
                break;
        }
    }

    // After a block both sides hold the block's values where the method puts
    // the column, and nothing else has changed.
    void validate(Method method, int serial) const {
        // Which of the two places on rank 1 should have received the data. Manual fills both,
        // Contiguous only the line, the others only the matrix. Rank 0 had the values in both from
        // prepare, so there they are expected whatever the method.
        const bool inLine = method == Method::Contiguous || method == Method::Manual;
        const bool inMatrix = method != Method::Contiguous;
        for (int i = 0; i < n_; ++i) {
            for (int j = 0; j < n_; ++j) {
                // Checking the whole matrix, not just the column, catches a wrong stride or extent
                // that writes to neighbouring elements.
                double want = rank_ == 0 ? pattern(i, j) : kSentinel;
                if (j == kColumn) {
                    want = inMatrix || rank_ == 0 ? value(i, serial) : kSentinel;
                }
                if (m_(i, j) != want) {
                    wrongResult(method, n_, "rank " + std::to_string(rank_) + " element (" +
                                                std::to_string(i) + ", " + std::to_string(j) + ")",
                                m_(i, j), want);
                }
            }
            const double line = line_[static_cast<std::size_t>(i)];
            const double want = inLine || rank_ == 0 ? value(i, serial) : kSentinel;
            if (line != want) {
                wrongResult(method, n_,
                            "rank " + std::to_string(rank_) + " buffer element " + std::to_string(i),
                            line, want);
            }
        }
    }

    int rank_;
    int peer_;
    int n_;
    HPC::Matrix m_;
    std::vector<double> line_;
    std::vector<char> packed_;
    MPI_Datatype columnType_ = MPI_DATATYPE_NULL;
};

// ---- statistics and output ------------------------------------------------

struct Figure {
    double median = 0;
    double min = 0;
    double max = 0;
    bool noisy = false;

    // Relative to the median, so one threshold serves fast and slow methods alike. A median of
    // zero gives 0 in place of a division by zero.
    double spread() const { return median > 0 ? (max - min) / median : 0; }
};

// Takes the samples by value because it sorts them, leaving the caller's in measured order. It
// needs at least one sample, which the lower bound of --repetitions guarantees.
Figure summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t k = samples.size();
    Figure f;
    // An even count has no middle sample, so the two around the middle are averaged: 1, 2, 4, 9
    // gives 3.
    f.median = k % 2 ? samples[k / 2] : (samples[k / 2 - 1] + samples[k / 2]) / 2;
    f.min = samples.front();
    f.max = samples.back();
    return f;
}

std::string fixed(double value, int width, int precision, const char* mark = "") {
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f%s", width, precision, value, mark);
    return text;
}

std::string libraryVersion() {
    char version[MPI_MAX_LIBRARY_VERSION_STRING];
    int length = 0;
    MPI_Get_library_version(version, &length);
    std::string text(version, static_cast<std::size_t>(length));
    // Keeps only the first line, as the header is one comment line per item; with no newline, find
    // returns npos and the whole text stays.
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == ',' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// The processor names of this rank and of the other one.
struct Hosts {
    std::string mine;
    std::string peer;
};

Hosts exchangeProcessorNames(int rank) {
    // Zero-filled because the full arrays are exchanged and then read as C strings. The call
    // assumes exactly two ranks, which main has checked.
    char mine[MPI_MAX_PROCESSOR_NAME] = {};
    char peer[MPI_MAX_PROCESSOR_NAME] = {};
    int length = 0;
    MPI_Get_processor_name(mine, &length);
    MPI_Sendrecv(mine, sizeof mine, MPI_CHAR, 1 - rank, kTag, peer, sizeof peer, MPI_CHAR,
                 1 - rank, kTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    return {mine, peer};
}

// Checks every order against the memory of both ranks before anything is
// allocated; returns false, after saying why on standard error, if one does
// not fit.
bool ordersFit(const Options& opt, int rank, const Hosts& hosts) {
    // Ranks that share a node share its memory.
    const int ranksHere = hosts.mine == hosts.peer ? 2 : 1;
    const double node = nodeAvailable();
    const double process = processAvailable();

    int fits = 1;
    // Each order is judged alone, not as a sum, because run destroys one Endpoint before it builds
    // the next.
    for (int n : opt.orders) {
        const double need = bytesPerRank(n);
        std::string why;
        // On a shared node order 8192 needs about 1.0 GiB, twice its 0.5 GiB per rank. The
        // address-space limit below is per process and so compares with a single rank's need.
        if (need * ranksHere > node) {
            why = "its " + std::to_string(ranksHere) + " matrices on " + hosts.mine + " need " +
                  gib(need * ranksHere) + ", " + gib(node) + " is available";
        } else if (need > process) {
            why = "its matrix needs " + gib(need) + ", rank " + std::to_string(rank) +
                  "'s address-space limit leaves " + gib(process);
        }
        if (!why.empty()) {
            std::cerr << "column_bench: order " << n << " refused: " << why
                      << "; choose smaller orders" << std::endl;
            fits = 0;
            break;
        }
    }
    // The ranks may see different limits, so the minimum makes one refusal count for both. The
    // loop above leaves by break, not return, so that every rank reaches this call.
    MPI_Allreduce(MPI_IN_PLACE, &fits, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    return fits == 1;
}

int run(const Options& opt, int rank, const Hosts& hosts) {
    std::ofstream csv;
    if (rank == 0 && !opt.csv.empty()) {
        csv.open(opt.csv);
        if (!csv) {
            std::cerr << "column_bench: cannot write " << opt.csv << std::endl;
        }
    }
    int csvOk = rank != 0 || opt.csv.empty() || static_cast<bool>(csv);
    // Only rank 0 opens the file, so its result must be shared: otherwise rank 1 would go on to
    // the first block and wait for a partner that had already returned.
    MPI_Bcast(&csvOk, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (!csvOk) return 1;

    if (rank == 0) {
        std::cout << "# MPI library: " << libraryVersion() << "\n"
                  << "# column_bench: column 1 of an n x n row-major matrix of doubles, rank 0 -> "
                     "rank 1 -> rank 0; rank 0 on "
                  << hosts.mine << ", rank 1 on " << hosts.peer << "\n"
                  << "# latency: half the round trip in microseconds, median of "
                  << opt.repetitions << " repetitions sharing ";
        if (opt.iterations > 0) {
            std::cout << opt.iterations << " round trips";
        } else {
            std::cout << "10000 round trips (1000 above " << kLargePayload << " bytes)";
        }
        std::cout << ", each after ";
        if (opt.warmup >= 0) {
            std::cout << opt.warmup;
        } else {
            std::cout << "100 (10)";
        }
        std::cout << " untimed; * = spread (max - min) / median above "
                  << static_cast<int>(kNoisySpread * 100) << "% after " << kRetries << " retries\n";
        std::cout << "#    n      bytes";
        for (Method m : kMethods) {
            // Pads each name to 16 characters plus a space, matching the rows below: a space, 15
            // digits wide and one place for the mark.
            std::cout << " " << std::string(16 - std::string(methodName(m)).size(), ' ')
                      << methodName(m);
        }
        std::cout << "  vector/manual  vector/pack  vector/contiguous" << std::endl;
        if (csv) csv << "method,order,bytes,median_us,min_us,max_us,iterations,repetitions,noisy\n";
    }

    // Never reset, across methods, retries and orders, so each block moves values no earlier block
    // used. Both ranks count it in step, which validate relies on.
    int serial = 0;
    for (int n : opt.orders) {
        Endpoint endpoint(rank, n);
        // 10000 round trips over 5 repetitions make 2000 per block. The division drops any
        // remainder, and at least one round trip is kept when there are more repetitions than
        // iterations.
        const int iterations = std::max(1, iterationsFor(opt, n) / opt.repetitions);
        const int warmup = warmupFor(opt, n);
        std::array<std::vector<double>, kMethods.size()> samples;
        auto sample = [&](std::size_t k) {
            samples[k].push_back(endpoint.block(kMethods[k], warmup, iterations, serial++));
        };
        // Methods interleaved within each repetition, so that a disturbance
        // of the machine falls on all of them alike.
        for (int r = 0; r < opt.repetitions; ++r) {
            for (std::size_t k = 0; k < kMethods.size(); ++k) sample(k);
        }
        std::array<Figure, kMethods.size()> figures;
        for (std::size_t k = 0; k < kMethods.size(); ++k) {
            figures[k] = summarise(samples[k]);
            for (int retry = 0; retry < kRetries && figures[k].spread() > kNoisySpread; ++retry) {
                // A retry replaces the old samples altogether; nothing is pooled. It runs this one
                // method alone, without interleaving, and the figure kept is the last one
                // measured, even if an earlier one had a smaller spread.
                samples[k].clear();
                for (int r = 0; r < opt.repetitions; ++r) sample(k);
                figures[k] = summarise(samples[k]);
            }
            figures[k].noisy = opt.repetitions > 1 && figures[k].spread() > kNoisySpread;
        }

        if (rank == 0) {
            auto median = [&](Method m) { return figures[static_cast<std::size_t>(m)].median; };
            const double vector = median(Method::Vector);
            std::cout << fixed(n, 6, 0) << " " << fixed(static_cast<double>(payloadBytes(n)), 10, 0);
            for (const Figure& f : figures) {
                // The mark is always one character, a star or a space, so the columns stay
                // aligned.
                std::cout << " " << fixed(f.median, 15, f.median < 100 ? 3 : 1, f.noisy ? "*" : " ");
            }
            std::cout << fixed(vector / median(Method::Manual), 15, 2)
                      << fixed(vector / median(Method::Pack), 13, 2)
                      << fixed(vector / median(Method::Contiguous), 19, 2) << std::endl;
            for (std::size_t k = 0; k < kMethods.size(); ++k) {
                if (csv) {
                    csv << methodName(kMethods[k]) << "," << n << "," << payloadBytes(n) << ","
                        << figures[k].median << "," << figures[k].min << "," << figures[k].max
                        << "," << iterations * opt.repetitions << "," << opt.repetitions << ","
                        << (figures[k].noisy ? 1 : 0) << "\n";
                }
            }
            // Flushed after every order, so the rows already measured survive if a later order
            // aborts the job.
            if (csv) csv.flush();
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Comes before the options are parsed, so that the rank is known and messages are printed
    // once, and so that MPI can process argc and argv first.
    MPI_Init(&argc, &argv);
    int rank = 0;
    int size = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);

    Options opt;
    const std::string error = parseOptions(argc, argv, opt);
    int status = 0;
    // Help wins over an error that follows it, but "--bogus --help" stops at the unknown option
    // before help is seen and exits with 2.
    if (opt.help) {
        if (rank == 0) std::cout << kHelp;
    } else if (!error.empty()) {
        if (rank == 0) std::cerr << "column_bench: " << error << " (see --help)" << std::endl;
        status = 2;
    } else if (size != 2) {
        if (rank == 0) {
            std::cerr << "column_bench: needs exactly 2 processes, got " << size << std::endl;
        }
        status = 1;
    } else {
        const Hosts hosts = exchangeProcessorNames(rank);
        // Both ranks get the same answer from ordersFit, so they either run together or leave
        // together with status 1.
        status = ordersFit(opt, rank, hosts) ? run(opt, rank, hosts) : 1;
    }

    MPI_Finalize();
    return status;
}
