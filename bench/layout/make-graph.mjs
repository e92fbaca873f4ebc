// Writes a graph shaped like a grown similar-artist map, in lumora-bench-layout's format:
// "n m", n lines "x y", m lines "s t w".
//
//   node make-graph.mjs N SEED
//
// As on the map: the root sits in the middle; each expansion of a node adds up to six similar
// artists, most of them new (placed a few units from the expanded node, never closer than 2 on
// an axis), some already on the map (then only the edge is new).

const [n, seed] = process.argv.slice(2).map(Number);
if (!(n >= 1) || !Number.isFinite(seed)) {
    console.error('usage: node make-graph.mjs N SEED');
    process.exit(2);
}

// mulberry32: small, seedable, good enough for shapes.
let state = seed >>> 0;
function random() {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
function offset() {
    const value = -10 + 20 * random();
    return Math.abs(value) < 2 ? (value < 0 ? -2 : 2) : value;
}

const xs = [384];
const ys = [384];
const edges = [];
const seen = new Set();
function addEdge(s, t) {
    const key = `${s} ${t}`;
    if (!seen.has(key)) {
        seen.add(key);
        edges.push([s, t]);
    }
}
while (xs.length < n) {
    // Listeners mostly click what just appeared.
    const count = xs.length;
    const source = random() < 0.7 ? count - 1 - Math.floor(random() * Math.min(count, 12)) : Math.floor(random() * count);
    for (let k = 0; k < 6 && xs.length < n; ++k) {
        if (random() < 0.8 || count < 8) {
            xs.push(xs[source] + offset());
            ys.push(ys[source] + offset());
            addEdge(source, xs.length - 1);
        } else {
            const target = Math.floor(random() * xs.length);
            if (target !== source) {
                addEdge(source, target);
            }
        }
    }
}

const lines = [`${n} ${edges.length}`];
for (let i = 0; i < n; ++i) {
    lines.push(`${xs[i]} ${ys[i]}`);
}
for (const [s, t] of edges) {
    lines.push(`${s} ${t} 1`);
}
process.stdout.write(lines.join('\n') + '\n');
