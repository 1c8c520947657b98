# Shell helpers the benchmark scripts share; source it.

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{a[NR]=$1} END {m=int((NR+1)/2); if (NR%2) print a[m]; else printf "%.1f\n", (a[m]+a[m+1])/2}'; }

# Milliseconds taken by one call of the function named by $1.
elapsed() {
  local t0 t1
  t0=$(date +%s%N)
  "$1" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}
