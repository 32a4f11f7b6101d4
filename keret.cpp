#include "keret.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "telit.h"

using namespace std;

// The whole number that s, a line without its end, holds; none where s is
// empty, holds anything else ("max", a sign, a unit) or a number past
// uintmax_t.
static optional<uintmax_t> szam(const string& s) {
  uintmax_t x = 0;
  bool l = !s.empty();
  size_t i = 0;
  while (l && i < s.size()) {
    l = s[i] >= '0' && s[i] <= '9' && x <= (UINTMAX_MAX - 9) / 10;
    x = x * 10 + uintmax_t(s[i] - '0');
    i++;
  }
  return l ? optional<uintmax_t>(x) : nullopt;
}

// The number on the first line of file f, or on its line that starts with
// the word k and a space; none where the file or the line is missing or its
// value is no number.
static optional<uintmax_t> ertek(const string& f, const string& k = "") {
  ifstream be(f);
  string s;
  bool l = false;
  while (!l && getline(be, s)) {
    l = k.empty() || s.compare(0, k.size() + 1, k + " ") == 0;
  }
  return l ? szam(k.empty() ? s : s.substr(k.size() + 1)) : nullopt;
}

// A limit as a cgroup file gives it: v2's "max" and cgroup v1's values from
// 9223372036854771712 up, the most that its page counter holds, set none; so
// does a file that cannot be read.
static uintmax_t hatar(const optional<uintmax_t>& x) {
  return x && *x < 9223372036854771712u ? *x : nincs;
}

// The file pages in memory.stat file f that the kernel can reclaim, those on
// its file lists, active or inactive, once clean: less those dirty or under
// writeback, which must be written out first. The words are the version's
// own.
static uintmax_t tiszta(const string& f, const char* aktiv, const char* inaktiv,
                        const char* piszkos, const char* iras) {
  uintmax_t lapok =
      osszeg(ertek(f, aktiv).value_or(0), ertek(f, inaktiv).value_or(0));
  uintmax_t irando =
      osszeg(ertek(f, piszkos).value_or(0), ertek(f, iras).value_or(0));
  return lapok > irando ? lapok - irando : 0;
}

// What a limit leaves of a cgroup's usage, of which tiszta bytes can be
// reclaimed; a usage that cannot be read counts as none.
static uintmax_t marad(uintmax_t g, const optional<uintmax_t>& hasznal,
                       uintmax_t tiszta) {
  if (g == nincs) {
    return nincs;
  }
  uintmax_t u = hasznal.value_or(0);
  uintmax_t tart = u - min(u, tiszta);  // held, not reclaimable
  return g > tart ? g - tart : 0;
}

// What v1 cgroup d leaves: its own limit, and memory.stat's
// hierarchical_memory_limit, the least limit above it, a parent's that a
// container hides among them. Of its usage, the clean file pages of it and
// its children can be reclaimed.
static uintmax_t v1hely(const string& d) {
  string stat = d + "/memory.stat";
  uintmax_t g = min(hatar(ertek(d + "/memory.limit_in_bytes")),
                    hatar(ertek(stat, "hierarchical_memory_limit")));
  return marad(g, ertek(d + "/memory.usage_in_bytes"),
               tiszta(stat, "total_active_file", "total_inactive_file",
                      "total_dirty", "total_writeback"));
}

// What v2 cgroup d leaves: the kernel kills past memory.max and throttles
// past memory.high, where rows cannot be reclaimed without swap, so a run
// beyond either would not end. Of its usage, the clean file pages of it and
// its children can be reclaimed.
static uintmax_t v2hely(const string& d) {
  string stat = d + "/memory.stat";
  uintmax_t g =
      min(hatar(ertek(d + "/memory.max")), hatar(ertek(d + "/memory.high")));
  return marad(g, ertek(d + "/memory.current"),
               tiszta(stat, "active_file", "inactive_file", "file_dirty",
                      "file_writeback"));
}

// Whether w is an item of the list s, whose items are separated by c.
static bool eleme(const string& s, const string& w, char c) {
  bool l = false;
  size_t i = 0;
  while (!l && i != string::npos) {
    size_t vege = s.find(c, i);
    l = s.compare(i, vege == string::npos ? string::npos : vege - i, w) == 0;
    i = vege == string::npos ? vege : vege + 1;
  }
  return l;
}

// The process's cgroup in v1's memory hierarchy and in v2's, as file f
// names them: a line ID:CONTROLLERS:PATH each, v1's memory one with "memory"
// among its controllers, v2's as 0::PATH. Each stays empty where f names
// none.
static void sajat(const string& f, string& v1, string& v2) {
  ifstream be(f);
  string s;
  while (getline(be, s)) {
    size_t a = s.find(':');
    size_t b = a == string::npos ? a : s.find(':', a + 1);
    if (b != string::npos) {
      if (eleme(s.substr(a + 1, b - a - 1), "memory", ',')) {
        v1 = s.substr(b + 1);
      } else if (s.compare(0, b + 1, "0::") == 0) {
        v2 = s.substr(b + 1);
      }
    }
  }
}

static bool oktalis(char c) { return c >= '0' && c <= '7'; }

// A field of mountinfo as it names a path: the kernel writes a space, a tab,
// a line end and a backslash in it as a backslash and three octal digits
// ("\040", "\134").
static string kibont(const string& s) {
  string x;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '\\' && i + 3 < s.size() && oktalis(s[i + 1]) &&
        oktalis(s[i + 2]) && oktalis(s[i + 3])) {
      x +=
          char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      x += s[i];
    }
  }
  return x;
}

// The fields of mountinfo line s that name a mount: ID PARENT MAJOR:MINOR
// ROOT MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE SUPER-OPTIONS, the root
// being the folder of the file system that shows at the mount point; the two
// paths unescaped. False where s has not those fields.
static bool mezok(const string& s, string& gyoker, string& pont, string& tipus,
                  string& opciok) {
  istringstream be(s);
  string x;
  be >> x >> x >> x >> gyoker >> pont;
  gyoker = kibont(gyoker);
  pont = kibont(pont);
  bool l = false;
  while (!l && be >> x) {
    l = x == "-";
  }
  return l && be >> tipus >> x >> opciok;
}

// Whether path p climbs out of where it starts: a cgroup namespace names a
// cgroup above its own root "/..".
static bool kifele(const string& p) {
  return (p + "/").find("/../") != string::npos;
}

// Where cgroup path p shows under a mount whose root is gyoker: the rest of
// p past the root, "" for the root itself; false where the root is neither p
// nor a folder above it ("/docker/c1" is not above "/docker/c10"), or where
// p lies out of the namespace's view.
static bool alatta(const string& p, const string& gyoker, string& resz) {
  size_t h = gyoker == "/" ? 0 : gyoker.size();
  bool l = !p.empty() && p[0] == '/' && !kifele(p) &&
           p.compare(0, h, gyoker, 0, h) == 0 && (p.size() == h || p[h] == '/');
  resz = l && p.size() > h + 1 ? p.substr(h) : "";
  return l;
}

// The folder of the process's memory cgroup and the mount point of its
// hierarchy, from file f's list of mounts and the cgroup paths v1 and v2
// (sajat): the first mount of v1's memory hierarchy, or of a v2 one whose
// cgroup.controllers lists memory, under which the path shows; false where
// none does. masodik tells a v2 hierarchy.
static bool csatolas(const string& f, const string& v1, const string& v2,
                     string& mappa, string& pont, bool& masodik) {
  ifstream be(f);
  string s, gyoker, tipus, opciok, resz, vezerlok;
  bool l = false;
  while (!l && getline(be, s)) {
    if (mezok(s, gyoker, pont, tipus, opciok)) {
      masodik = tipus == "cgroup2";
      const string* p = nullptr;  // the process's path in this hierarchy
      if (tipus == "cgroup" && eleme(opciok, "memory", ',')) {
        p = &v1;
      } else if (masodik) {
        ifstream c(pont + "/cgroup.controllers");
        if (getline(c, vezerlok) && eleme(vezerlok, "memory", ' ')) {
          p = &v2;
        }
      }
      l = p != nullptr && alatta(*p, gyoker, resz);
    }
  }
  mappa = pont + resz;
  return l;
}

// The least room that the cgroups leave from folder mappa up to mount point
// pont.
static uintmax_t felfele(string mappa, const string& pont, bool masodik) {
  uintmax_t g = nincs;
  bool l = true;
  while (l) {
    g = min(g, masodik ? v2hely(mappa) : v1hely(mappa));
    size_t k = mappa.rfind('/');
    l = k != string::npos && k >= pont.size();
    if (l) {
      mappa.erase(k);
    }
  }
  return g;
}

uintmax_t keret(const char* cgroup, const char* mountinfo) {
  string v1, v2, mappa, pont;
  bool masodik = false;
  sajat(cgroup, v1, v2);
  if (v1.empty() && v2.empty()) {
    return nincs;  // in no cgroup with a memory controller
  }
  return csatolas(mountinfo, v1, v2, mappa, pont, masodik)
             ? felfele(mappa, pont, masodik)
             : nincs;
}

uintmax_t keret() {
#ifdef __linux__
  return keret("/proc/self/cgroup", "/proc/self/mountinfo");
#else
  // A Windows job's memory limit fails the allocation that passes it, which
  // the program reports; macOS has no such limit.
  return nincs;
#endif
}
