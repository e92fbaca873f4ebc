// Times d3-force's tick (many-body charge and link springs, its defaults) on a graph in
// lumora-bench-layout's format; prints the median time of a tick in microseconds.
//
//   node d3-tick.mjs GRAPH STEPS       (run where d3-force is installed)

import { readFileSync } from 'node:fs';
import { forceLink, forceManyBody, forceSimulation } from 'd3-force';

const [path, stepsText] = process.argv.slice(2);
const steps = Number(stepsText);
const words = readFileSync(path, 'utf8').trim().split(/\s+/).map(Number);
const [n, m] = words;
const nodes = [];
for (let i = 0; i < n; ++i) {
    nodes.push({ index: i, x: words[2 + 2 * i], y: words[3 + 2 * i] });
}
const links = [];
for (let i = 0, at = 2 + 2 * n; i < m; ++i, at += 3) {
    links.push({ source: words[at], target: words[at + 1] });
}

const simulation = forceSimulation(nodes)
    .force('charge', forceManyBody())
    .force('link', forceLink(links))
    .stop();
for (let i = 0; i < 20; ++i) {
    simulation.tick(); // let the JIT settle
}
const micros = [];
for (let i = 0; i < steps; ++i) {
    const start = process.hrtime.bigint();
    simulation.tick();
    micros.push(Number(process.hrtime.bigint() - start) / 1000);
}
micros.sort((a, b) => a - b);
console.log(micros[Math.floor(micros.length / 2)].toFixed(1));
