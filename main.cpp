#include <cstdlib>
#include <ctime>
#include <iostream>
#include <vector>

#include "fvk.h"

using namespace std;

vector<vector<int>> t;

void adatok() {
  int n, m;
  cout << "kerem n-t: " << flush;
  cin >> n;
  cout << "kerem m-t: " << flush;
  cin >> m;
  // Seeded once both numbers are in, so the matrix belongs to that second.
  srand(static_cast<unsigned>(time(nullptr)));
  t.resize(n);
  for (int i = 0; i < n; i++) {
    t[i].resize(m);
  }
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < m; j++) {
      t[i][j] = rand() % 10;
      cout << t[i][j] << ' ';
    }
    cout << endl;
  }
}

bool sor(int i) {
  bool l = true;
  int j = 0;
  int m = static_cast<int>(t[i].size());
  while (l && j < m) {
    l = Prime(t[i][j]);
    j++;
  }
  return l;
}

bool feladat() {
  bool l = false;
  int i = 0;
  int n = static_cast<int>(t.size());
  while (!l && i < n) {
    l = sor(i);
    i++;
  }
  return l;
}

int main() {
  adatok();
  if (feladat()) {
    cout << "igen" << endl;
  } else {
    cout << "nem" << endl;
  }
  return 0;
}
