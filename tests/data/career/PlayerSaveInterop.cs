// The save-file peer: .NET's BinaryFormatter (run on Mono) writing and reading the same
// record classes as the game, for the interoperability test.
//
//   mono Dustline.exe write DIR   writes DIR/<case>.dat and DIR/<case>.json for every case
//   mono Dustline.exe read FILE   prints the PlayerSave in FILE as JSON
//
// The JSON has the save's fields in order; floats are written as "bits:XXXXXXXX" (their
// 32-bit pattern) so that the comparison is exact, NaN and -0 included.
// Build with: mcs -out:Dustline.exe PlayerSaveInterop.cs  (the assembly must be "Dustline").

using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable]
public class careerTeam {
    public string name; public string car; public string model; public int raceBudget; public int driverRtg;
    public float bonus; public string aiDriver; public bool isAI; public int points; public int posFinal; public float qTime;
    public careerTeam(string nme, string crn, string mdl, int bdg, int rtg, string aiNme, float bns) {
        name = nme; car = crn; model = mdl; raceBudget = bdg; driverRtg = rtg; aiDriver = aiNme; bonus = bns; points = 0; isAI = true;
    }
}

[Serializable]
public class raceTrack {
    public string sceneName; public string trackName; public int laps;
    public raceTrack(string tn, string sn, int lps) { trackName = tn; sceneName = sn; laps = lps; }
}

[Serializable]
public class careerLeague {
    public string name; public List<careerTeam> grid; public List<raceTrack> tracks; public int tuneupCost; public int stage;
    public bool usesQ; public bool loadQ; public int distance; public int difficulty; public int rvt;
    public careerLeague(string nme, int tuCost) {
        name = nme; tuneupCost = tuCost; stage = 0; rvt = 0; grid = new List<careerTeam>(); tracks = new List<raceTrack>();
    }
}

public class pd {
    [Serializable]
    public class PlayerSave {
        public careerLeague svdLeague; public string svdPlayerName; public float svdTuPower; public float svdTuBrakes;
        public float svdTuHandle; public int svdTeamMoney; public int svdCoins; public List<string> svdUCars;
        public List<string> svdUTracks; public float svdOptMusic; public bool svdOptDust; public bool svdOptDmg;
    }
}

public static class Interop {
    static careerLeague Kestrovia() {
        var l = new careerLeague("Kestrovia", 200);
        l.tracks.Add(new raceTrack("Southern Dirt", "test1", 20));
        l.tracks.Add(new raceTrack("Hot Mesa", "test3", 20));
        l.tracks.Add(new raceTrack("Hazy Mountains", "test2", 20));
        l.tracks.Add(new raceTrack("Snowy Hills", "test4", 20));
        l.tracks.Add(new raceTrack("Jungle", "test5", 20));
        l.tracks.Add(new raceTrack("Dusty Bowl", "test6", 20));
        string[,] t = {
            {"Chariot", "TypeR_3", "Chariot"}, {"Lemonade", "TypeR_6", "Fred"}, {"Tyrones", "TypeR_2", "Chariot"},
            {"Power", "TypeR_8", "Blizzard"}, {"Fred Auto Parts", "TypeR_7", "Fred"}, {"Fireball", "TypeR_1", "Chariot"},
            {"Boltracer", "TypeR_9", "Blizzard"}, {"Wroom", "TypeR_4", "Chariot"}, {"Heroline", "TypeR_5", "Fred"},
            {"Mellow Nite", "TypeR_10", "Blizzard"}};
        for (int i = 0; i < 10; i++) {
            var team = new careerTeam(t[i, 0], t[i, 1], t[i, 2], 400 + 15 * i, 50 * i, "Driver " + i, i >= 4 ? 0.15f : 0f);
            team.points = (i * 7) % 11;
            team.qTime = 60f + i / 8f;
            l.grid.Add(team);
        }
        return l;
    }

    static pd.PlayerSave Basic() {
        var s = new pd.PlayerSave();
        s.svdPlayerName = "Player";
        s.svdUCars = new List<string> { "TypeR_3" };
        s.svdUTracks = new List<string> { "test1" };
        s.svdOptMusic = 0.5f;
        return s;
    }

    static Dictionary<string, pd.PlayerSave> Cases() {
        var c = new Dictionary<string, pd.PlayerSave>();
        c["no_league"] = Basic();

        var mid = Basic();
        mid.svdLeague = Kestrovia();
        mid.svdLeague.grid[3].isAI = false;
        mid.svdLeague.stage = 3; mid.svdLeague.usesQ = true; mid.svdLeague.loadQ = true;
        mid.svdLeague.distance = 50; mid.svdLeague.difficulty = 7; mid.svdLeague.rvt = 2;
        mid.svdTuPower = 87.5f; mid.svdTuBrakes = 100f; mid.svdTuHandle = 0.1f;
        mid.svdTeamMoney = 1234; mid.svdCoins = 99; mid.svdOptDust = true;
        mid.svdUCars.Add("TypeR_6");
        c["mid_season"] = mid;

        var shared = Basic();
        string s1 = new string(new[] { 'S', 'h', 'a', 'r', 'e', 'd' });  // one object, not a literal
        shared.svdPlayerName = s1;
        shared.svdUCars.Add(s1);
        shared.svdUTracks.Add(s1);
        shared.svdLeague = Kestrovia();
        shared.svdLeague.grid[0].isAI = false;
        shared.svdLeague.grid[0].aiDriver = s1;
        shared.svdLeague.name = s1;
        c["shared_strings"] = shared;

        var intl = Basic();
        intl.svdPlayerName = "Zoë Ångström 東京 🏁";
        intl.svdLeague = Kestrovia();
        intl.svdLeague.grid[9].isAI = false;
        intl.svdLeague.grid[9].aiDriver = "Łukasz Żółć";
        intl.svdLeague.tracks[0].trackName = "Straße über Äcker";
        c["non_ascii"] = intl;

        var cap = Basic();
        cap.svdUCars = new List<string>(50) { "TypeR_3", "TypeR_1", "TypeR_2" };
        cap.svdUTracks = new List<string>(1000) { "test1" };
        cap.svdLeague = new careerLeague("Small", 100);
        cap.svdLeague.grid = new List<careerTeam>(300);
        var me = new careerTeam("Me", "TypeR_3", "Chariot", 400, 0, "Nobody", 0f);
        me.isAI = false;
        cap.svdLeague.grid.Add(me);
        cap.svdLeague.tracks = new List<raceTrack>(3) { new raceTrack("A", "test1", 20), new raceTrack("B", "test2", 30) };
        c["capacity"] = cap;

        var empty = Basic();
        empty.svdUCars = new List<string>();
        empty.svdUTracks = new List<string>();
        empty.svdLeague = new careerLeague("Empty", 0);
        c["empty_lists"] = empty;

        var nulls = new pd.PlayerSave();
        nulls.svdUTracks = new List<string> { null, "test1", null };
        nulls.svdLeague = new careerLeague(null, 0);
        nulls.svdLeague.tracks = null;
        nulls.svdLeague.grid.Add(new careerTeam(null, null, null, 0, 0, null, 0f));
        nulls.svdLeague.grid.Add(null);
        c["nulls"] = nulls;

        var ext = Basic();
        ext.svdTeamMoney = int.MinValue; ext.svdCoins = int.MaxValue;
        ext.svdTuPower = float.NaN; ext.svdTuBrakes = float.PositiveInfinity; ext.svdTuHandle = float.NegativeInfinity;
        ext.svdOptMusic = -0.0f;
        ext.svdLeague = Kestrovia();
        ext.svdLeague.grid[0].isAI = false;
        ext.svdLeague.grid[0].qTime = float.MaxValue;
        ext.svdLeague.grid[1].qTime = float.Epsilon;
        ext.svdLeague.grid[2].qTime = -float.MaxValue;
        ext.svdLeague.grid[3].bonus = 1.17549435E-38f;
        ext.svdLeague.stage = int.MaxValue; ext.svdLeague.rvt = int.MinValue;
        c["extremes"] = ext;
        return c;
    }

    // ------------------------------------------------------------------ JSON

    static string Str(string s) {
        if (s == null) return "null";
        var b = new StringBuilder("\"");
        foreach (char ch in s) {
            if (ch == '"' || ch == '\\') b.Append('\\').Append(ch);
            else if (ch < 0x20 || ch > 0x7E) b.Append("\\u").Append(((int)ch).ToString("x4"));
            else b.Append(ch);
        }
        return b.Append('"').ToString();
    }
    static string F(float f) {
        return "\"bits:" + BitConverter.ToUInt32(BitConverter.GetBytes(f), 0).ToString("X8") + "\"";
    }
    static string I(int i) { return i.ToString(CultureInfo.InvariantCulture); }
    static string B(bool b) { return b ? "true" : "false"; }

    static string Team(careerTeam t) {
        if (t == null) return "null";
        return "{\"name\":" + Str(t.name) + ",\"car\":" + Str(t.car) + ",\"model\":" + Str(t.model) +
               ",\"raceBudget\":" + I(t.raceBudget) + ",\"driverRtg\":" + I(t.driverRtg) + ",\"bonus\":" + F(t.bonus) +
               ",\"aiDriver\":" + Str(t.aiDriver) + ",\"isAI\":" + B(t.isAI) + ",\"points\":" + I(t.points) +
               ",\"posFinal\":" + I(t.posFinal) + ",\"qTime\":" + F(t.qTime) + "}";
    }
    static string Track(raceTrack t) {
        if (t == null) return "null";
        return "{\"sceneName\":" + Str(t.sceneName) + ",\"trackName\":" + Str(t.trackName) + ",\"laps\":" + I(t.laps) + "}";
    }
    static string List<T>(List<T> l, Func<T, string> f) {
        if (l == null) return "null";
        var parts = new List<string>();
        foreach (var e in l) parts.Add(f(e));
        return "[" + string.Join(",", parts) + "]";
    }
    static string League(careerLeague l) {
        if (l == null) return "null";
        return "{\"name\":" + Str(l.name) + ",\"grid\":" + List(l.grid, Team) + ",\"tracks\":" + List(l.tracks, Track) +
               ",\"tuneupCost\":" + I(l.tuneupCost) + ",\"stage\":" + I(l.stage) + ",\"usesQ\":" + B(l.usesQ) +
               ",\"loadQ\":" + B(l.loadQ) + ",\"distance\":" + I(l.distance) + ",\"difficulty\":" + I(l.difficulty) +
               ",\"rvt\":" + I(l.rvt) + "}";
    }
    static string Save(pd.PlayerSave s) {
        return "{\"svdLeague\":" + League(s.svdLeague) + ",\"svdPlayerName\":" + Str(s.svdPlayerName) +
               ",\"svdTuPower\":" + F(s.svdTuPower) + ",\"svdTuBrakes\":" + F(s.svdTuBrakes) +
               ",\"svdTuHandle\":" + F(s.svdTuHandle) + ",\"svdTeamMoney\":" + I(s.svdTeamMoney) +
               ",\"svdCoins\":" + I(s.svdCoins) + ",\"svdUCars\":" + List(s.svdUCars, Str) +
               ",\"svdUTracks\":" + List(s.svdUTracks, Str) + ",\"svdOptMusic\":" + F(s.svdOptMusic) +
               ",\"svdOptDust\":" + B(s.svdOptDust) + ",\"svdOptDmg\":" + B(s.svdOptDmg) + "}";
    }

    public static int Main(string[] args) {
        if (args.Length == 2 && args[0] == "write") {
            foreach (var kv in Cases()) {
                using (var f = File.Create(Path.Combine(args[1], kv.Key + ".dat")))
                    new BinaryFormatter().Serialize(f, kv.Value);
                File.WriteAllText(Path.Combine(args[1], kv.Key + ".json"), Save(kv.Value) + "\n");
            }
            return 0;
        }
        if (args.Length == 2 && args[0] == "read") {
            using (var f = File.OpenRead(args[1])) {
                object o = new BinaryFormatter().Deserialize(f);
                var s = o as pd.PlayerSave;
                if (s == null) { Console.Error.WriteLine("root is " + (o == null ? "null" : o.GetType().FullName)); return 1; }
                Console.Out.Write(Save(s) + "\n");
            }
            return 0;
        }
        Console.Error.WriteLine("usage: Dustline.exe write DIR | read FILE");
        return 2;
    }
}
