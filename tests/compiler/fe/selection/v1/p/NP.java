package p;
public class NP implements PI { String m() { return "p/NP.m"; } }
