// reference_loop: the plainest interpreter loop that runs the bench programs, to measure the
// interpreter's speed against on the same machine.
//
//   reference_loop program.txt   prints "top=V ticks=N E=(x,y)" at the first E
//
// It knows only the instructions the loop programs and the scaling programs use (digits,
// ' " w D s z + - ? ; q Q, the four turns, the no-ops space, # and @, and E), but does the whole
// work of a faithful step: a fetch from the column-major 1024 x 1024 grid, the literal-end check, a
// switch, the ring masks, the unsigned wrap at the grid's edges, the instruction count, and a call
// to an opaque host poll every 4097 steps. It shares no code with the interpreter, so its counts
// and results are an independent check of the interpreter's.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr uint32_t kGridSide = 1024;
constexpr uint32_t kRingMask = (1u << 20) - 1;
constexpr uint32_t kPollEvery = 4097;

double ring[kRingMask + 1];
uint8_t grid[kGridSide * kGridSide]; // cell (x, y) at x * 1024 + y
uint32_t width = 0, height = 0;
uint32_t px = 0, py = 0, dir = 1; // dir: 0 up, 1 right, 2 down, 3 left
uint32_t sp = 0;
double weight = 1.0; // 1: no literal going; 0: building one
uint64_t ticks = 0;

volatile uint32_t polls = 0;

// Stands in for a look at the window system: the optimiser cannot see through it.
[[gnu::noinline]] void pollHost() {
    asm volatile("" ::: "memory");
    polls = polls + 1;
}

void push(double v) {
    sp = (sp + 1) & kRingMask;
    ring[sp] = v;
}

double pop() {
    const double v = ring[sp];
    sp = (sp - 1) & kRingMask;
    return v;
}

double& top() {
    return ring[sp];
}

double& below(uint32_t n) {
    return ring[(sp - n) & kRingMask];
}

// A coordinate: the value truncated to 64 bits (0 outside them), its low 32 bits, modulo size.
uint32_t coordinate(double v, uint32_t size) {
    const bool fits = v > -9223372036854775808.0 && v < 9223372036854775808.0;
    return static_cast<uint32_t>(fits ? static_cast<int64_t>(v) : 0) % size;
}

// A character: the value truncated to 16 bits (-32768 outside them), its low byte.
uint8_t character(double v) {
    const bool fits = v > -32769.0 && v < 32768.0;
    return static_cast<uint8_t>(fits ? static_cast<int16_t>(v) : -32768);
}

void advance() {
    static const uint32_t dx[4] = {0, 1, 0, 0xFFFFFFFFu};
    static const uint32_t dy[4] = {0xFFFFFFFFu, 0, 1, 0};
    px += dx[dir];
    py += dy[dir];
    if (px >= width) px = (px + width) % width;
    if (py >= height) py = (py + height) % height;
}

// The loader's rule: the first line fixes the width; later bytes of 32 or more fill the rows
// by count (an unfinished last row is dropped); the last '@' is the start cell.
bool load(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    size_t i = 0;
    for (; i < bytes.size() && bytes[i] >= 32 && width < kGridSide; i++, width++) {
        grid[width * kGridSide] = bytes[i];
        if (bytes[i] == '@') px = width, py = 0;
    }
    if (width == 0) return false;
    uint32_t x = 0, y = 1;
    for (; i < bytes.size() && y < kGridSide; i++) {
        if (bytes[i] < 32) continue;
        grid[x * kGridSide + y] = bytes[i];
        if (bytes[i] == '@') px = x, py = y;
        if (++x == width) x = 0, y++;
    }
    height = y;
    return true;
}

bool keepsLiteral(uint8_t c) {
    return (c >= '0' && c <= '9') || c == ' ' || c == '<' || c == '>' || c == '^' || c == 'v' ||
           c == ';' || c == '@' || c == 0;
}

// Runs to the first E; false on an instruction the loop does not know.
bool run() {
    uint32_t sincePoll = 0;
    for (;;) {
        if (++sincePoll == kPollEvery) {
            sincePoll = 0;
            pollHost();
        }
        const uint8_t c = grid[px * kGridSide + py];
        if (!keepsLiteral(c)) weight = 1.0;
        switch (c) {
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            if (weight == 1.0) {
                push(c - '0');
                weight = 0.0;
            } else {
                top() = top() * 10.0 + (c - '0');
            }
            break;
        case '\'': top() -= 1.0; break;
        case '"': top() += 1.0; break;
        case 'w': push(top()); break;
        case 'D': pop(); break;
        case 's': {
            const double a = top();
            top() = below(1);
            below(1) = a;
            break;
        }
        case 'z': {
            const double c3 = below(2);
            below(2) = below(1);
            below(1) = top();
            top() = c3;
            break;
        }
        case '+': {
            const double a = pop();
            top() += a;
            break;
        }
        case '-': {
            const double a = pop();
            top() -= a;
            break;
        }
        case '?':
            if (pop() == 0.0) advance();
            break;
        case ';': advance(); break;
        case 'q': {
            const double x = pop();
            const double y = pop();
            push(grid[coordinate(x, width) * kGridSide + coordinate(y, height)]);
            break;
        }
        case 'Q': {
            const double x = pop();
            const double y = pop();
            const double v = pop();
            grid[coordinate(x, width) * kGridSide + coordinate(y, height)] = character(v);
            break;
        }
        case '^': dir = 0; break;
        case '>': dir = 1; break;
        case 'v': dir = 2; break;
        case '<': dir = 3; break;
        case ' ':
        case '#':
        case '@':
        case 0: break;
        case 'E': return true;
        default:
            std::fprintf(stderr, "reference_loop: no instruction %c at (%u,%u)\n", c, px, py);
            return false;
        }
        ticks++;
        advance();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !load(argv[1])) {
        std::fprintf(stderr, "usage: reference_loop program.txt (a readable Korvane program)\n");
        return 2;
    }
    if (!run()) return 1;
    std::printf("top=%.17g ticks=%llu E=(%u,%u)\n", top(), static_cast<unsigned long long>(ticks),
                px, py);
    return 0;
}
