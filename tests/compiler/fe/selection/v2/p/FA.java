package p;
public class FA { public final String m() { return "p/FA.m"; } }
