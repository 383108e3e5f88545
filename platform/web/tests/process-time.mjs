// Processor time of process trees, read from /proc, for the benchmarks.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';

export const ticksPerSecond =
  Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout.trim()) || 100;

// User and system time in clock ticks of each process in the tree under
// `root` (the root included), by process id.
export function treeTicks(root) {
  const stats = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const text = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.push({ pid: Number(entry), ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // The process ended meanwhile.
    }
  }
  const inTree = new Set([root]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const stat of stats) {
      if (!inTree.has(stat.pid) && inTree.has(stat.ppid)) {
        inTree.add(stat.pid);
        grew = true;
      }
    }
  }
  return new Map(stats.filter((stat) => inTree.has(stat.pid)).map((stat) => [stat.pid, stat.ticks]));
}

// Processor time in ms spent between two samples of treeTicks by the
// processes alive at the second.
export function cpuMsBetween(before, after) {
  let ticks = 0;
  for (const [pid, now] of after) ticks += now - (before.get(pid) || 0);
  return ticks * 1000 / ticksPerSecond;
}
