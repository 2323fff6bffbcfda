/*
 * Serves the score board over HTTP: it takes in run files, has them checked on verifier threads,
 * keeps the accepted ones in the store, and answers with boards, run pages, run files and the
 * game's site. onRequest is entered several times for one request: first() routes it or turns it
 * away, body() collects the upload, and last() answers or suspends the connection until a verifier
 * resumes it. onCompleted then logs and frees the Request. HTTP and verifier threads share Impl,
 * and a Request passes between them through its ready flag. shutDown() drains the requests, then
 * stops the pool, then the daemon, in that order.
 */
#include "board_server.h"

#include "names.h"
#include "pages.h"
#include "rate_limit.h"
#include "routes.h"
#include "text_out.h"
#include "verifier_pool.h"

#include <gnutls/crypto.h>
#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace board {

// The text of /board-send.js, which siteFile links from the game's page and sendScript serves.
extern const char* const kBoardSendScript;

namespace {

using Clock = std::chrono::steady_clock;

// A plain value, so a verifier thread can build an answer without touching the connection; send()
// turns it into a libmicrohttpd response. Status 0 never goes out: startVerification uses it to
// say that the connection is suspended.
struct Response {
    unsigned status = 200;
    std::string type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Ownership goes along with the value: whoever holds a Response with an open descriptor must
    // pass it to send().
    int fd = -1;  // a file to send instead of the body
    std::uint64_t fdSize = 0;
};

Response json(unsigned status, std::string body) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// asPage finds the message by the text "error":" in this body, so the two must change together.
Response jsonError(unsigned status, const std::string& message) {
    return json(status, "{\"error\":" + jsonString(message) + "}");
}

// For the board's own pages. The game's index.html is built in siteFile without this policy, which
// would block its scripts.
Response html(unsigned status, std::string body) {
    Response r;
    r.status = status;
    r.type = "text/html; charset=utf-8";
    r.body = std::move(body);
    // The pages run no script of their own.
    r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; "
                                                      "img-src 'self'; form-action 'self'");
    return r;
}

// Each byte gives two digits, high half first, so 0x3f becomes 3f and the result is 64 characters
// long.
std::string sha256Hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[32];
    gnutls_hash_fast(GNUTLS_DIG_SHA256, bytes.data(), bytes.size(), digest);
    static const char* const hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : digest) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// The comma goes before every element but the first, so an empty list gives {"entries":[]}. Names
// pass through jsonString, which keeps a quote in a name from ending the string, and a run without
// a day gets a bare null.
std::string entriesJson(const std::vector<Entry>& entries) {
    std::string out = "{\"entries\":[";
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const Entry& e = entries[k];
        if (k) out += ',';
        out += "{\"rank\":" + std::to_string(e.rank) + ",\"id\":" + std::to_string(e.id) +
               ",\"name\":" + jsonString(e.name) + ",\"total\":" + jsonNumber(e.total) +
               ",\"stageScores\":[";
        for (int s = 0; s < 4; ++s) {
            if (s) out += ',';
            out += jsonNumber(e.stageScores[s]);
        }
        out += "],\"date\":" + jsonString(utcTime(e.acceptedAtMicros)) + ",\"daily\":" +
               (e.runDaily.empty() ? std::string("null") : jsonString(e.runDaily)) + "}";
    }
    return out + "]}";
}

// A path as it may go into the log: no line breaks or other control bytes.
std::string loggable(std::string_view s) {
    // The path is cut to 200 bytes to bound the log line. Reading it as unsigned char matters: as
    // negative chars, bytes from 0x80 up would fall below 0x20 and turn into question marks.
    std::string out;
    for (unsigned char c : s.substr(0, 200)) out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
    return out;
}

// The suffix includes its dot, so data.json does not match .js and the order of the table is free.
// Because send() forbids the browser to guess types, a new kind of site file needs an entry here.
const char* contentType(const std::string& path) {
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript"},
        {".mjs", "text/javascript"},           {".wasm", "application/wasm"},
        {".css", "text/css"},                  {".json", "application/json"},
        {".png", "image/png"},                 {".jpg", "image/jpeg"},
        {".svg", "image/svg+xml"},             {".ico", "image/x-icon"},
        {".webmanifest", "application/manifest+json"}, {".txt", "text/plain; charset=utf-8"},
    };
    for (auto [ext, type] : types)
        if (path.ends_with(ext)) return type;
    return "application/octet-stream";
}

}  // namespace

// The state of one request, made on the first call of onRequest and freed in onCompleted. The HTTP
// thread owns it, except between suspension and resumption, when the verifier's job fills in the
// outcome.
struct Request {
    Clock::time_point started = Clock::now();
    std::string method, path, client;
    Route route;
    std::string name;
    std::vector<std::uint8_t> body;
    // Counts every body byte that arrives, including those dropped, while body and formRun hold
    // just what is kept.
    std::size_t received = 0;
    // Also set when the form cannot be parsed; last() answers 413 in either case.
    bool tooLarge = false;
    MHD_PostProcessor* form = nullptr;
    std::string formName;
    std::vector<std::uint8_t> formRun;
    bool formRunSeen = false;
    // True once send() has made an answer. body() then drops what still arrives and last() does
    // nothing, so a request is not answered twice.
    bool queued = false;
    // Atomic because it is written on a verifier thread and read on an HTTP thread; seeing it true
    // also makes the outcome written before it visible.
    std::atomic<bool> ready{false};
    Response outcome;  // set by the verifier before `ready`
    unsigned status = 0;
    std::size_t sent = 0;
};

struct BoardServer::Impl {
    Store& store;
    VerifyFn verify;
    ServerOptions options;
    // Must stay below options: members are initialised in the order of declaration, and the
    // constructor reads the rate from options.
    RateLimit rate;
    std::unique_ptr<VerifierPool> pool;
    MHD_Daemon* daemon = nullptr;
    // The site folder with its links resolved, or empty when no site is served. siteFile compares
    // resolved paths with it.
    std::string siteRoot;
    // Requests begun and not yet completed; shutDown waits for it to reach 0.
    std::atomic<int> inFlight{0};
    std::atomic<bool> stopping{false};
    std::mutex drainMutex;
    std::condition_variable drained;
    std::mutex logMutex;

    Impl(Store& s, VerifyFn v, ServerOptions o)
        : store(s), verify(std::move(v)), options(std::move(o)), rate(options.submissionsPerMinute) {}

    // Wall-clock microseconds since 1970, for stored times, days and the log. Deadlines and rate
    // limits use the steady Clock instead, which does not jump when the system time is set.
    std::int64_t now() const {
        if (options.clock) return options.clock();
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // The lock and the single fputs keep lines from different threads whole. A log function from
    // the options is called without the lock, from HTTP and verifier threads alike, so it has to
    // do its own locking.
    void log(const std::string& line) {
        if (options.log) {
            options.log(line);
            return;
        }
        std::lock_guard lock(logMutex);
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    }

    // The peer, or, behind a trusted proxy, the nearest address it was given
    // that is not itself a trusted proxy.
    std::string clientAddress(MHD_Connection* c) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        char buf[INET6_ADDRSTRLEN] = "?";
        if (info && info->client_addr) {
            const sockaddr* sa = info->client_addr;
            if (sa->sa_family == AF_INET)
                inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
            else if (sa->sa_family == AF_INET6)
                inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
        }
        std::string peer = buf;
        auto trusted = [&](const std::string& a) {
            return std::find(options.trustedProxies.begin(), options.trustedProxies.end(), a) !=
                   options.trustedProxies.end();
        };
        // Any client can send X-Forwarded-For, so the header counts only when the connection
        // itself comes from a listed proxy.
        if (!trusted(peer)) return peer;
        const char* xff = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "X-Forwarded-For");
        if (!xff) return peer;
        std::string list = xff;
        // Proxies append the address they saw, so the list is read from its right end. With P and
        // Q trusted, peer P and the header "X, A, Q", the walk skips Q and returns A; X, which the
        // client may have written itself, is never reached.
        std::size_t end = list.size();
        while (end > 0) {
            std::size_t comma = list.rfind(',', end - 1);
            std::size_t start = comma == std::string::npos ? 0 : comma + 1;
            std::string a = list.substr(start, end - start);
            // A blank piece ends up as an empty string, which is no address and sends the walk
            // back to the peer.
            a.erase(0, a.find_first_not_of(" \t"));
            a.erase(a.find_last_not_of(" \t") + 1);
            unsigned char probe[16];
            bool ip = inet_pton(AF_INET, a.c_str(), probe) == 1 || inet_pton(AF_INET6, a.c_str(), probe) == 1;
            if (!ip) return peer;
            if (!trusted(a)) return a;
            if (comma == std::string::npos) break;
            end = comma;
        }
        // Reached when every listed address is itself a trusted proxy, or the header is empty.
        return peer;
    }

    MHD_Result send(MHD_Connection* c, Request* req, Response r) {
        MHD_Response* response;
        if (r.fd >= 0) {
            // From here the descriptor belongs to the response, which closes it when it is
            // destroyed. Only when no response could be made does it have to be closed by hand
            // below.
            response = MHD_create_response_from_fd(r.fdSize, r.fd);
            req->sent = std::size_t(r.fdSize);
        } else {
            // The body lives in a local value that is gone when send() returns, while the bytes
            // may go out later, so libmicrohttpd must take its own copy.
            response = MHD_create_response_from_buffer(r.body.size(), r.body.data(), MHD_RESPMEM_MUST_COPY);
            req->sent = r.body.size();
        }
        if (!response) {
            if (r.fd >= 0) close(r.fd);
            return MHD_NO;
        }
        MHD_add_response_header(response, "Content-Type", r.type.c_str());
        MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
        for (auto& [k, v] : r.headers) MHD_add_response_header(response, k.c_str(), v.c_str());
        req->status = r.status;
        req->queued = true;
        MHD_Result ok = MHD_queue_response(c, r.status, response);
        // Gives up this function's reference; a queued response keeps its own until it has been
        // sent.
        MHD_destroy_response(response);
        return ok;
    }

    // The length comes back with the value, so a zero byte in it does not cut it short. A key
    // given without a value counts as absent.
    std::optional<std::string> query(MHD_Connection* c, const char* key) {
        const char* value = nullptr;
        std::size_t size = 0;
        if (MHD_lookup_connection_value_n(c, MHD_GET_ARGUMENT_KIND, key, std::strlen(key), &value, &size) !=
                MHD_YES ||
            !value)
            return std::nullopt;
        return std::string(value, size);
    }

    Response boardRead(MHD_Connection* c, const Route& route) {
        std::int64_t limit = 20, offset = 0;
        // When around is given, limit and offset are not looked at.
        if (auto around = query(c, "around")) {
            auto id = parseId(*around);
            if (!id) return jsonError(400, "around takes a run's id");
            auto entries = store.around(route.board, *id, 10);
            if (!entries) return jsonError(404, "that run is not on this board");
            return json(200, entriesJson(*entries));
        }
        if (auto l = query(c, "limit")) {
            // Counts above 100 are lowered, not refused: 500 gives 100 entries, while 0 or a
            // number past 1,000,000 gets a 400.
            auto v = parseCount(*l, 1000000);
            if (!v || *v == 0) return jsonError(400, "limit takes a count from 1 to 100");
            limit = std::min<std::int64_t>(*v, 100);
        }
        if (auto o = query(c, "offset")) {
            // The bound is what fits an int, since the offset is narrowed to one for the store.
            auto v = parseCount(*o, INT_MAX);
            if (!v) return jsonError(400, "offset takes a count");
            offset = *v;
        }
        return json(200, entriesJson(store.board(route.board, int(limit), int(offset))));
    }

    Response runFile(const Route& route) {
        auto file = store.runFile(route.id);
        if (!file) return jsonError(404, "no such run");
        Response r;
        r.type = "application/octet-stream";
        r.body.assign(file->begin(), file->end());
        r.headers.emplace_back("Content-Disposition",
                               "attachment; filename=\"kestravon-" + std::to_string(route.id) + ".krun\"");
        return r;
    }

    Response home() {
        // Taken once, so the day shown and the day whose board is read agree even when midnight
        // passes in between.
        std::string today = utcDay(now());
        return html(200, homePage(store.board({}, 20, 0), today,
                                  store.board({BoardKey::Daily, today, 0}, 20, 0)));
    }

    Response runPageFor(const Route& route) {
        auto e = store.run(route.id);
        if (!e) return html(404, messagePage("No such run", "There is no run " + std::to_string(route.id) + " on this board."));
        auto rank = store.rank({}, route.id).value_or(0);
        std::optional<std::int64_t> dailyRank;
        // Only a run kept on a day's board has a daily rank; for others the value stays empty,
        // which runPage receives as such.
        if (!e->boardDay.empty()) dailyRank = store.rank({BoardKey::Daily, e->boardDay, 0}, route.id);
        std::string link;
        // The link text is the whole run file in base64url. It is made only when the board also
        // serves the game, and stays empty otherwise.
        if (!siteRoot.empty())
            if (auto file = store.runFile(route.id)) link = base64url(*file);
        return html(200, runPage(*e, rank, dailyRank, link));
    }

    Response siteFile(const Route& route) {
        if (siteRoot.empty()) return html(404, messagePage("Not here", "This board serves no game."));
        std::string full = siteRoot + "/" + route.sitePath;
        // realpath follows links and fails for a missing file. The prefix in the test ends in a
        // slash, so for the site /srv/site a file under /srv/site-old does not pass.
        char resolved[PATH_MAX];
        // The checked path holds no "..", and what it resolves to (links
        // included) must still lie in the site.
        if (!realpath(full.c_str(), resolved) || std::string(resolved).rfind(siteRoot + "/", 0) != 0)
            return html(404, messagePage("Not here", "No such file."));
        int fd = open(resolved, O_RDONLY | O_CLOEXEC);
        struct stat st;
        // A folder can be opened for reading too, so the kind of file is checked on the open
        // descriptor, which is closed again on refusal.
        if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) close(fd);
            return html(404, messagePage("Not here", "No such file."));
        }
        Response r;
        // The type follows the name asked for, not the target of a link.
        r.type = contentType(route.sitePath);
        if (route.sitePath == "index.html") {
            // The game's page, with the board's part added; the same page
            // served anywhere else never loads it.
            std::string page(std::size_t(st.st_size), '\0');
            ssize_t n = read(fd, page.data(), page.size());
            close(fd);
            page.resize(n > 0 ? std::size_t(n) : 0);
            // Searching from the end finds the closing tag of the page itself even if the same
            // text occurs earlier, in a script for example. Without one, the script tag goes at
            // the very end.
            std::size_t at = page.rfind("</body>");
            page.insert(at == std::string::npos ? page.size() : at,
                        "<script src=\"/board-send.js\" defer></script>\n");
            r.body = std::move(page);
            r.headers.emplace_back("Cache-Control", "no-cache");
            return r;
        }
        // The descriptor leaves with the Response, and send() takes care of closing it.
        r.fd = fd;
        r.fdSize = std::uint64_t(st.st_size);
        return r;
    }

    Response sendScript() {
        if (siteRoot.empty()) return jsonError(404, "not found");
        Response r;
        r.type = "text/javascript";
        r.body = kBoardSendScript;
        return r;
    }

    // On a verifier thread: re-simulate, keep, rank.
    Response verifyAndKeep(const std::vector<std::uint8_t>& file, const std::string& name) {
        Verified v;
        std::string why;
        // Starts as the code for an unreadable file, so an exception from verify is reported as a
        // 422 with its message. 0 means verified, 1 a differing result, and other codes give a
        // 500.
        int code = 2;
        try {
            code = verify(file.data(), file.size(), v, why);
        } catch (const std::exception& e) {
            why = e.what();
        }
        if (code == 2) return jsonError(422, "not a run this board can read: " + why);
        if (code == 1) return jsonError(422, "the run's recorded result differs from its re-simulation: " + why);
        if (code != 0) return jsonError(500, "verification failed");
        NewRun run;
        run.name = name;
        run.contentSha256 = sha256Hex(file);
        run.file = file;
        // The total and the stage scores come from what verify filled in; beside the file, the
        // sender supplies nothing but the name.
        run.total = v.total;
        for (int s = 0; s < 4; ++s) {
            run.stageScores[s] = v.stageScores[s];
            run.stageCleared[s] = v.stageCleared[s];
        }
        run.rules = v.rules;
        run.seed = v.seed;
        run.frames = v.frames;
        run.startedAt = v.startedAt;
        run.runDaily = v.daily;
        // Read once, so the stored time and the day test below agree. That test compares days as
        // text, so utcDay and the run's daily value must share a format that sorts by date.
        run.acceptedAtMicros = now();
        // A daily run ranks on its day's board when it arrives by the end of
        // that day (UTC).
        if (!v.daily.empty() && utcDay(run.acceptedAtMicros) <= v.daily) run.boardDay = v.daily;
        // Storage errors have to be caught here: this runs on a verifier thread, outside the try
        // block of last().
        try {
            InsertResult kept = store.insert(run);
            // The same run sent again is no failure of the board: the answer is a 409 with the id
            // and address of the entry already there.
            if (!kept.inserted) {
                Response r = json(409, "{\"error\":\"this run is already on the board\",\"id\":" +
                                           std::to_string(kept.id) + "}");
                r.headers.emplace_back("Location", "/runs/" + std::to_string(kept.id));
                return r;
            }
            // The rank on the board with the default key, not on the daily one; 0 stands for no
            // rank found.
            std::int64_t rank = store.rank({}, kept.id).value_or(0);
            Response r = json(201, "{\"id\":" + std::to_string(kept.id) + ",\"total\":" + jsonNumber(v.total) +
                                       ",\"rank\":" + std::to_string(rank) + ",\"daily\":" +
                                       (run.boardDay.empty() ? std::string("null") : jsonString(run.boardDay)) +
                                       "}");
            r.headers.emplace_back("Location", "/runs/" + std::to_string(kept.id));
            return r;
        } catch (const std::exception& e) {
            log(std::string("storage: ") + e.what());
            return jsonError(503, "the board cannot keep runs just now");
        }
    }

    // The home page's form gets pages, not JSON.
    static Response asPage(Response r) {
        // A new run and a known one both lead to the run's page: a 303 makes the browser fetch the
        // Location with GET, so reloading does not send the form again.
        if (r.status == 201 || r.status == 409) {
            Response page = html(303, "");
            for (auto& h : r.headers)
                if (h.first == "Location") page.headers.push_back(h);
            return page;
        }
        std::string message = "The board could not take this run.";
        // Takes the message out of the JSON that jsonError built. The 9 steps over the characters
        // of "error":" and the text runs to the next quote; a body without that key keeps the
        // general message.
        auto at = r.body.find("\"error\":\"");
        if (at != std::string::npos) {
            auto end = r.body.find('"', at + 9);
            message = r.body.substr(at + 9, end - at - 9);
        }
        Response page = html(r.status, messagePage("Not taken", message));
        for (auto& h : r.headers)
            if (h.first == "Retry-After") page.headers.push_back(h);
        return page;
    }

    // Returns status 0 when the connection is suspended and a verifier will answer, otherwise a
    // response to send at once. The upload is moved out of the Request, so this can run only once
    // for each request.
    Response startVerification(MHD_Connection* c, Request* req) {
        bool form = req->route.kind == Route::FormSubmit;
        std::vector<std::uint8_t> file = form ? std::move(req->formRun) : std::move(req->body);
        std::string name = req->name;
        if (form) {
            std::string why;
            // A form carries its name in the body, so it can be checked only now; for the API,
            // first() has done it before the upload.
            auto checked = normaliseName(req->formName, why);
            if (!checked) return asPage(jsonError(400, why));
            name = *checked;
            if (!req->formRunSeen || file.empty()) return asPage(jsonError(400, "choose a run file"));
            if (file.size() > options.maxRunBytes) return asPage(jsonError(413, "a run file is at most 64 KB"));
        }
        if (file.empty()) return jsonError(422, "not a run this board can read: the body is empty");
        // Must come before submit: a quick verifier could otherwise resume the connection before
        // it was suspended.
        MHD_suspend_connection(c);
        // The job keeps bare pointers to the connection and the Request. They stay valid because a
        // suspended connection does not complete until it is resumed.
        bool queued = pool->submit([this, c, req, file = std::move(file), name, form] {
            Response r = verifyAndKeep(file, name);
            req->outcome = form ? asPage(std::move(r)) : std::move(r);
            // The order matters: outcome, then ready, then resume. Resuming leads back into
            // last(), which looks at ready and sends the outcome, and after it the Request may be
            // gone, so the job must not touch it again.
            req->ready = true;
            MHD_resume_connection(c);
        });
        // Once the job is queued, the verifier may already have resumed the connection, so this
        // thread leaves the Request alone from here on.
        if (queued) return Response{0, "", "", {}, -1, 0};
        // The pool did not take the job, so nobody else will resume the connection. It is resumed
        // here and answered in the same call.
        MHD_resume_connection(c);
        Response busy = jsonError(503, "the board is busy verifying; try again soon");
        busy.headers.emplace_back("Retry-After", "5");
        return form ? asPage(busy) : busy;
    }

    static MHD_Result formField(void* cls, MHD_ValueKind, const char* key, const char*, const char*,
                                const char*, const char* data, uint64_t, size_t size) {
        // One field can arrive in several pieces, each with its own call, so the data is appended.
        auto* req = static_cast<Request*>(cls);
        if (std::strcmp(key, "name") == 0) {
            // A name past 1024 bytes stops the parsing; the real check of the name comes in
            // startVerification.
            if (req->formName.size() + size > 1024) return MHD_NO;
            req->formName.append(data, size);
        } else if (std::strcmp(key, "run") == 0) {
            req->formRunSeen = true;
            // Keeps up to one byte more than 64 KB: 65,537 bytes are still held and left to the
            // size test in startVerification, while a piece that would go beyond that sets
            // tooLarge and is dropped.
            if (req->formRun.size() + size > 64 * 1024 + 1) req->tooLarge = true;
            else req->formRun.insert(req->formRun.end(), data, data + size);
        }
        return MHD_YES;
    }

    // Runs when the headers are in and before any body, so a refusal here saves taking the upload.
    // Returning MHD_YES without an answer means that the request goes on to body() and last().
    MHD_Result first(MHD_Connection* c, Request* req) {
        const Route& route = req->route;
        if (route.kind == Route::NotFound) {
            bool api = req->path.starts_with("/api/");
            return send(c, req, api ? jsonError(404, "not found") : html(404, messagePage("Not here", "No such page.")));
        }
        if (route.kind == Route::WrongMethod) {
            Response r = jsonError(405, "method not allowed");
            r.headers.emplace_back("Allow", route.allow);
            return send(c, req, r);
        }
        // Reads have nothing to check in advance; last() answers them.
        if (route.kind != Route::Submit && route.kind != Route::FormSubmit) return MHD_YES;
        bool form = route.kind == Route::FormSubmit;
        auto page = [&](Response r) { return form ? asPage(std::move(r)) : r; };
        if (!rate.take(req->client, Clock::now())) {
            Response r = jsonError(429, "too many submissions from this address; try again in a minute");
            r.headers.emplace_back("Retry-After", "60");
            return send(c, req, page(r));
        }
        // A form wraps the file in boundaries, part headers and the name field, for which 8192
        // bytes are allowed on top.
        std::size_t limit = options.maxRunBytes + (form ? 8192 : 0);
        // Refuses an upload by its announced length. A request without the header gets past this
        // point, and body() counts what really arrives.
        if (const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length")) {
            char* end = nullptr;
            unsigned long long n = std::strtoull(length, &end, 10);
            if (n > limit) return send(c, req, page(jsonError(413, "a run file is at most 64 KB")));
        }
        if (form) {
            // Returns null when the request's content type is not one for forms, hence the advice
            // in the answer.
            req->form = MHD_create_post_processor(c, 16 * 1024, &Impl::formField, req);
            if (!req->form) return send(c, req, page(jsonError(400, "send the form as multipart/form-data")));
            return MHD_YES;
        }
        std::string why;
        // Without the parameter, why is still empty and gets its own message; with a bad name,
        // normaliseName has set it.
        auto raw = query(c, "name");
        auto name = raw ? normaliseName(*raw, why) : std::nullopt;
        if (!raw) why = "a name is needed (?name=)";
        if (!name) return send(c, req, jsonError(400, why));
        req->name = *name;
        return MHD_YES;
    }

    // Takes one piece of the body. MHD_NO drops the connection without an answer, so an upload
    // that is merely too large returns MHD_YES with tooLarge set, and last() can still send a
    // proper 413.
    MHD_Result body(MHD_Connection*, Request* req, const char* data, std::size_t size) {
        // A body trickling in is cut off once its time is up.
        if (Clock::now() - req->started > options.bodyDeadline) return MHD_NO;
        req->received += size;
        bool submit = req->route.kind == Route::Submit || req->route.kind == Route::FormSubmit;
        // A request that takes no upload, or was already answered in first(), has its bytes
        // counted and dropped. At a limit of 64 KB the connection is cut once more than 1 MB has
        // come in.
        if (!submit || req->queued) return req->received > 16 * options.maxRunBytes ? MHD_NO : MHD_YES;
        if (req->form) {
            // The same allowance for the form's wrapping as in first(). Once past it, nothing more
            // goes to the parser.
            if (req->received > options.maxRunBytes + 8192) req->tooLarge = true;
            else if (MHD_post_process(req->form, data, size) != MHD_YES) req->tooLarge = true;
        } else if (req->body.size() + size > options.maxRunBytes) {
            req->tooLarge = true;
        } else {
            req->body.insert(req->body.end(), data, data + size);
        }
        // What is sent past the limit is read and dropped, up to a point.
        return req->received > 16 * options.maxRunBytes ? MHD_NO : MHD_YES;
    }

    // Entered when the body is complete, and again after a verifier has resumed the connection.
    // The first two tests tell these visits apart: queued means already answered, and ready means
    // that the outcome is waiting.
    MHD_Result last(MHD_Connection* c, Request* req) {
        if (req->queued) return MHD_YES;
        if (req->ready) return send(c, req, std::move(req->outcome));
        const Route& route = req->route;
        // An exception must not pass into libmicrohttpd, which is C code, so errors from the store
        // become a 503 here.
        try {
            switch (route.kind) {
            case Route::Submit:
            case Route::FormSubmit: {
                bool form = route.kind == Route::FormSubmit;
                if (req->tooLarge) {
                    Response r = jsonError(413, "a run file is at most 64 KB");
                    return send(c, req, form ? asPage(r) : r);
                }
                Response r = startVerification(c, req);
                if (r.status == 0) return MHD_YES;  // suspended; answered when resumed
                return send(c, req, std::move(r));
            }
            case Route::Board: return send(c, req, boardRead(c, route));
            case Route::RunFile: return send(c, req, runFile(route));
            case Route::Home: return send(c, req, home());
            case Route::RunPage: return send(c, req, runPageFor(route));
            case Route::Site: return send(c, req, siteFile(route));
            case Route::SendScript: return send(c, req, sendScript());
            default: return send(c, req, jsonError(404, "not found"));
            }
        } catch (const std::exception& e) {
            log(std::string("storage: ") + e.what());
            return send(c, req, jsonError(503, "the board cannot read its runs just now"));
        }
    }

    // libmicrohttpd calls this first with an empty state, then with each piece of the body, and at
    // last with a size of 0. The state pointer carries the Request from call to call.
    static MHD_Result onRequest(void* cls, MHD_Connection* c, const char* url, const char* method,
                                const char*, const char* data, size_t* size, void** state) {
        auto* self = static_cast<Impl*>(cls);
        auto* req = static_cast<Request*>(*state);
        if (!req) {
            req = new Request;
            *state = req;
            // Raised for every Request made, even one refused below, because onCompleted lowers it
            // for each; if the two did not match, shutDown would wait out its whole patience.
            self->inFlight++;
            req->method = method;
            req->path = url;
            req->client = self->clientAddress(c);
            req->route = parseRoute(req->method, req->path);
            // During the drain, new requests get a quick 503 and are asked to close, so kept-open
            // connections do not bring in more work.
            if (self->stopping) {
                Response r = jsonError(503, "the board is stopping");
                r.headers.emplace_back("Connection", "close");
                r.headers.emplace_back("Retry-After", "5");
                return self->send(c, req, r);
            }
            return self->first(c, req);
        }
        if (*size) {
            // The size is then set to 0 to say that all bytes were consumed; otherwise the same
            // bytes would be offered again.
            MHD_Result ok = self->body(c, req, data, *size);
            *size = 0;
            return ok;
        }
        return self->last(c, req);
    }

    // Runs at the end of a request, whether answered or cut off, and is the one place where the
    // Request is freed.
    static void onCompleted(void* cls, MHD_Connection*, void** state, MHD_RequestTerminationCode toe) {
        auto* self = static_cast<Impl*>(cls);
        auto* req = static_cast<Request*>(*state);
        if (!req) return;
        *state = nullptr;
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - req->started).count();
        char timing[32];
        std::snprintf(timing, sizeof timing, "%.1fms", ms);
        // A request that ended before any answer was made is logged with a dash for its status and
        // 0 bytes.
        std::string status = req->queued ? std::to_string(req->status) : "-";
        self->log(utcTime(self->now()) + " " + req->client + " " + req->method + " " + loggable(req->path) +
                  " " + status + " " + std::to_string(req->queued ? req->sent : 0) + " " + timing +
                  (toe == MHD_REQUEST_TERMINATED_COMPLETED_OK ? "" : " (cut off)"));
        // The form parser holds a pointer to the Request, so it goes first.
        if (req->form) MHD_destroy_post_processor(req->form);
        delete req;
        // The lock is needed although the count is atomic: without it, the wake-up could fall
        // between shutDown's look at the count and its going to sleep, and be lost.
        if (--self->inFlight == 0) {
            std::lock_guard lock(self->drainMutex);
            self->drained.notify_all();
        }
    }
};

BoardServer::BoardServer(Store& store, VerifyFn verify, ServerOptions options)
    : impl_(std::make_unique<Impl>(store, std::move(verify), std::move(options))) {}

// Does nothing more if shutDown was already called or the server never started.
BoardServer::~BoardServer() { shutDown(std::chrono::seconds(5)); }

// Pool and site are set up before the daemon, whose threads may call onRequest as soon as it runs.
// A missing site folder, a bad address or a port that cannot be opened throws.
void BoardServer::start() {
    Impl& s = *impl_;
    unsigned cores = availableCores();
    unsigned verifiers = s.options.verifiers ? s.options.verifiers : VerifierPool::defaultThreads();
    // Two to four threads unless the options say otherwise: one core gives 2, sixteen give 4.
    unsigned readers = s.options.readThreads ? s.options.readThreads : std::clamp(cores, 2u, 4u);
    // The pool's second argument grows with the threads, so 4 verifiers give 256.
    s.pool = std::make_unique<VerifierPool>(verifiers, 64 * std::size_t(verifiers));
    if (!s.options.site.empty()) {
        char resolved[PATH_MAX];
        if (!realpath(s.options.site.c_str(), resolved))
            throw std::runtime_error("no site folder " + s.options.site);
        s.siteRoot = resolved;
    }

    // Large enough for either kind of address; v4 and v6 are two views of the same bytes. The host
    // must be a numeric address, since inet_pton does not look up names.
    sockaddr_storage addr{};
    // Without MHD_ALLOW_SUSPEND_RESUME, startVerification could not park a connection while its
    // run is verified.
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
    if (inet_pton(AF_INET, s.options.host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(std::uint16_t(s.options.port));
    } else if (inet_pton(AF_INET6, s.options.host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(std::uint16_t(s.options.port));
        flags |= MHD_USE_IPv6;
    } else {
        throw std::runtime_error("not an address to listen on: " + s.options.host);
    }
    // The options are read as variable arguments, so each value must have exactly the type
    // expected for its option; hence the unsigned cast and the u suffixes.
    s.daemon = MHD_start_daemon(
        flags, std::uint16_t(s.options.port), nullptr, nullptr, &Impl::onRequest, &s,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&addr),
        MHD_OPTION_THREAD_POOL_SIZE, readers,
        MHD_OPTION_CONNECTION_TIMEOUT, unsigned(s.options.idleTimeout.count()),
        MHD_OPTION_CONNECTION_LIMIT, 8000u,
        MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
        MHD_OPTION_NOTIFY_COMPLETED, &Impl::onCompleted, &s,
        MHD_OPTION_END);
    if (!s.daemon)
        throw std::runtime_error("cannot listen on " + s.options.host + ":" + std::to_string(s.options.port));
}

// The port really bound, which differs from the option when that is 0 and the system picks one. It
// is 0 while the server is not running.
int BoardServer::port() const {
    const MHD_DaemonInfo* info = impl_->daemon ? MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
    return info ? info->port : 0;
}

void BoardServer::shutDown(std::chrono::seconds patience) {
    Impl& s = *impl_;
    if (!s.daemon) return;
    // New requests are turned away from here on. (MHD_quiesce_daemon would
    // close the door instead, but races with its own epoll threads.)
    s.stopping = true;
    {
        std::unique_lock lock(s.drainMutex);
        // Returns as soon as the last request completes, or when patience runs out with some still
        // open.
        s.drained.wait_for(lock, patience, [&] { return s.inFlight.load() == 0; });
    }
    // Every verification still queued finishes and resumes its connection:
    // the daemon may not stop with a connection suspended.
    s.pool->stop();
    // Ends the connections that are left and joins the HTTP threads, which still use Impl until
    // then.
    MHD_stop_daemon(s.daemon);
    s.daemon = nullptr;
    // Freed only now, because an HTTP thread could still call submit on the pool until the daemon
    // had stopped.
    s.pool.reset();
}

}  // namespace board
