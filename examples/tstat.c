/* tstat.c - a small DOS text utility: counts the characters, words and
   lines of a file by class, reports the longest line and the most frequent
   letters, and can dump the file in hex.

   Usage: TSTAT [-option] file
     -s  statistics (the default)     -h  hex dump
     -l  line lengths                  -f  letter frequencies
     -c  class table                   -w  word count only
     -a  all of the reports            -q  quiet (exit status only)

   Built as a COM with: bcc -Md -ansi -o tstat.com tstat.c */
#include <stdio.h>
#include <string.h>

#define BUF_SIZE    512
#define NCLASSES    8
#define NLETTERS    26
#define MAX_LINES   64
#define DUMP_WIDTH  16

/* Character classes, in the order of the report. */
#define C_LOWER   0
#define C_UPPER   1
#define C_DIGIT   2
#define C_SPACE   3
#define C_PUNCT   4
#define C_CTRL    5
#define C_EOL     6
#define C_HIGH    7

struct counts {
    long chars;
    long words;
    long lines;
    long by_class[NCLASSES];
    int longest;
    int longest_at;
};

struct letter {
    char ch;
    int count;
};

struct report {
    char opt;
    const char *title;
};

static const char *class_names[NCLASSES] = {
    "lower case", "upper case", "digits", "blanks",
    "punctuation", "control", "line ends", "high bit"
};

static const struct report reports[] = {
    {'s', "Statistics"},
    {'h', "Hex dump"},
    {'l', "Line lengths"},
    {'f', "Letter frequencies"},
    {'c', "Class table"},
    {'w', "Word count"},
};

static const char usage_text[] =
    "usage: tstat [-a|-c|-f|-h|-l|-q|-s|-w] file\n";
static const char hex_digits[] = "0123456789ABCDEF";

static unsigned char buffer[BUF_SIZE];
static struct counts total;
static struct letter letters[NLETTERS];
static int line_len[MAX_LINES];
static int nlines_kept;
static int quiet;

/* The class of one byte. */
int char_class(int c)
{
    if (c >= 128)
        return C_HIGH;
    if (c >= 'a' && c <= 'z')
        return C_LOWER;
    if (c >= 'A' && c <= 'Z')
        return C_UPPER;
    if (c >= '0' && c <= '9')
        return C_DIGIT;
    if (c == ' ' || c == '\t')
        return C_SPACE;
    if (c == '\n' || c == '\r')
        return C_EOL;
    if (c < ' ' || c == 127)
        return C_CTRL;
    return C_PUNCT;
}

/* A short mark for a class, used by the class table. */
char class_mark(int cls)
{
    switch (cls) {
    case C_LOWER: return 'a';
    case C_UPPER: return 'A';
    case C_DIGIT: return '9';
    case C_SPACE: return '_';
    case C_PUNCT: return '.';
    case C_CTRL:  return '^';
    case C_EOL:   return '$';
    case C_HIGH:  return '~';
    default:      return '?';
    }
}

void reset_counts(void)
{
    int i;
    memset(&total, 0, sizeof total);
    for (i = 0; i < NLETTERS; i++) {
        letters[i].ch = (char)('A' + i);
        letters[i].count = 0;
    }
    nlines_kept = 0;
}

/* Counts one buffer of the file; `in_word` and `col` carry over between
   buffers. */
void count_block(const unsigned char *p, int n, int *in_word, int *col)
{
    int i, c, cls;
    for (i = 0; i < n; i++) {
        c = p[i];
        cls = char_class(c);
        total.chars++;
        total.by_class[cls]++;
        if (cls == C_LOWER)
            letters[c - 'a'].count++;
        else if (cls == C_UPPER)
            letters[c - 'A'].count++;
        if (cls == C_LOWER || cls == C_UPPER || cls == C_DIGIT) {
            if (!*in_word) {
                total.words++;
                *in_word = 1;
            }
        } else {
            *in_word = 0;
        }
        if (c == '\n') {
            if (*col > total.longest) {
                total.longest = *col;
                total.longest_at = (int)total.lines + 1;
            }
            if (nlines_kept < MAX_LINES)
                line_len[nlines_kept++] = *col;
            total.lines++;
            *col = 0;
        } else if (c != '\r') {
            (*col)++;
        }
    }
}

/* Reads the whole file through count_block; returns 0 when it cannot be
   opened. */
int scan_file(const char *name)
{
    FILE *fp;
    int n, in_word = 0, col = 0;

    fp = fopen(name, "rb");
    if (fp == NULL)
        return 0;
    reset_counts();
    while ((n = fread(buffer, 1, BUF_SIZE, fp)) > 0)
        count_block(buffer, n, &in_word, &col);
    if (col > 0) {
        if (nlines_kept < MAX_LINES)
            line_len[nlines_kept++] = col;
        total.lines++;
    }
    fclose(fp);
    return 1;
}

void put_hex(unsigned v, int digits)
{
    char text[8];
    int i;
    for (i = digits - 1; i >= 0; i--) {
        text[i] = hex_digits[v & 15];
        v >>= 4;
    }
    text[digits] = '\0';
    fputs(text, stdout);
}

/* A classic dump: offset, sixteen bytes in hex, then the printable ones. */
int hex_dump(const char *name)
{
    FILE *fp;
    int n, i;
    unsigned offset = 0;
    unsigned char row[DUMP_WIDTH];

    fp = fopen(name, "rb");
    if (fp == NULL)
        return 0;
    while ((n = fread(row, 1, DUMP_WIDTH, fp)) > 0) {
        put_hex(offset, 4);
        fputs(": ", stdout);
        for (i = 0; i < DUMP_WIDTH; i++) {
            if (i < n)
                put_hex(row[i], 2);
            else
                fputs("  ", stdout);
            putchar(i == 7 ? '-' : ' ');
        }
        for (i = 0; i < n; i++)
            putchar(row[i] >= ' ' && row[i] < 127 ? row[i] : '.');
        putchar('\n');
        offset += (unsigned)n;
    }
    fclose(fp);
    return 1;
}

void print_stats(void)
{
    int i;
    printf("%ld characters, %ld words, %ld lines\n",
           total.chars, total.words, total.lines);
    for (i = 0; i < NCLASSES; i++)
        if (total.by_class[i] != 0)
            printf("  %-12s %6ld\n", class_names[i], total.by_class[i]);
    if (total.lines > 0)
        printf("longest line: %d characters (line %d)\n",
               total.longest, total.longest_at);
}

void print_lines(void)
{
    int i, j;
    for (i = 0; i < nlines_kept; i++) {
        printf("%4d %4d ", i + 1, line_len[i]);
        for (j = 0; j < line_len[i] / 4 && j < 60; j++)
            putchar('*');
        putchar('\n');
    }
    if (total.lines > nlines_kept)
        printf("(%ld more lines)\n", total.lines - nlines_kept);
}

/* Letters by falling count: a plain insertion sort of the 26 entries. */
void sort_letters(void)
{
    int i, j;
    struct letter t;
    for (i = 1; i < NLETTERS; i++) {
        t = letters[i];
        for (j = i; j > 0 && letters[j - 1].count < t.count; j--)
            letters[j] = letters[j - 1];
        letters[j] = t;
    }
}

void print_letters(void)
{
    int i;
    sort_letters();
    for (i = 0; i < NLETTERS && letters[i].count > 0; i++)
        printf("%c %5d%s", letters[i].ch, letters[i].count,
               (i % 4 == 3) ? "\n" : "   ");
    putchar('\n');
}

void print_classes(void)
{
    int i;
    for (i = 0; i < NCLASSES; i++)
        printf("%c %s\n", class_mark(i), class_names[i]);
}

const char *report_title(char opt)
{
    int i;
    for (i = 0; i < (int)(sizeof reports / sizeof reports[0]); i++)
        if (reports[i].opt == opt)
            return reports[i].title;
    return "Report";
}

void heading(char opt, const char *name)
{
    if (!quiet)
        printf("--- %s of %s ---\n", report_title(opt), name);
}

/* Runs one report; the letters a to w make a dense switch. */
int run_report(char opt, const char *name)
{
    switch (opt) {
    case 'a':
        return run_report('s', name) && run_report('l', name)
            && run_report('f', name) && run_report('h', name);
    case 'b':
    case 's':
        heading('s', name);
        print_stats();
        return 1;
    case 'c':
        heading('c', name);
        print_classes();
        return 1;
    case 'd':
    case 'h':
        heading('h', name);
        return hex_dump(name);
    case 'e':
    case 'f':
        heading('f', name);
        print_letters();
        return 1;
    case 'g':
    case 'l':
        heading('l', name);
        print_lines();
        return 1;
    case 'q':
        quiet = 1;
        return 1;
    case 'w':
        printf("%ld\n", total.words);
        return 1;
    default:
        fputs(usage_text, stderr);
        return 0;
    }
}

int main(int argc, char **argv)
{
    char opt = 's';
    const char *name;

    if (argc == 3 && argv[1][0] == '-' && strlen(argv[1]) == 2) {
        opt = argv[1][1];
        name = argv[2];
    } else if (argc == 2) {
        name = argv[1];
    } else {
        fputs(usage_text, stderr);
        return 2;
    }
    if (!scan_file(name)) {
        fprintf(stderr, "tstat: cannot open %s\n", name);
        return 1;
    }
    if (opt >= 'A' && opt <= 'Z')
        opt = (char)(opt - 'A' + 'a');
    return run_report(opt, name) ? 0 : 3;
}
