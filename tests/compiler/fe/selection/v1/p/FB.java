package p;
public class FB extends FA { public String m() { return "p/FB.m"; } }
