package p;
public class FA { public String m() { return "p/FA.m"; } }
